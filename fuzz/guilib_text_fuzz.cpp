// Label texts from outside (server articles, messages): parsed for markup, laid out at a
// width taken from the input and drawn on a recording graphics under a clip, also with
// markup off. A malformed text may end in a framework exception, never in anything else,
// and what the label kept must still lay out and draw.
#include <cstdint>
#include <cstdlib>

#include "framework/ostrel/src/velkaro/microedition/lcdui/display.h"
#include "fuzz/framework/fuzz_heap.h"
#include "sdk/guilib/gui_engine.h"
#include "tests/sdk/guilib/text_support.h"

namespace {
qmt::guilib::GUIEnginePtr g_fuzzEngine;

// A framework exception is the parse's own answer; anything else ends the run.
template <class F>
void runGuarded(F f) {
    try {
        f();
    } catch (const qmt::lang::DExceptionBase& e) {
        if (!e.isFramework()) std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BindFrameworkHeap();
    g_fuzzEngine = qmt::guilib::GUIEngine::getInstance();
    g_fuzzEngine->setDefaultFont(qmt::gamelib::DImageFontPtr(new qmt::test::FixedFont(7, 4, 12)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qmt;
    if (size < 2 || size > 1 << 16) return 0;
    const int32_t width = int32_t(data[0]) * 4 - 64;
    const bool markup = (data[1] & 1) == 0;
    const lang::DStringPtr text(
        new lang::DString(reinterpret_cast<const char*>(data + 2), static_cast<int>(size - 2)));
    lang::DPtr<test::RecordingGraphics> recording(new test::RecordingGraphics);
    recording->quiet = true;
    recording->setClip(0, 0, 200, 150);
    const microedition::lcdui::DGraphicsPtr g(recording);
    guilib::GUITextPtr label(new guilib::GUIText);
    label->setMarkup(markup);
    label->setAlign(data[1] >> 1);
    label->setText(text);
    for (int pass = 0; pass < 2; ++pass) {
        runGuarded([&] { label->measure(width); });
        runGuarded([&] { label->draw(g, 3, 5, width, 100); });
        runGuarded([&] { label->getHeight(width / 2 + 1); });
    }
    return 0;
}
