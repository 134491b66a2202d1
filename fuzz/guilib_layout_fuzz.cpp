// Layout files from outside: the bytes parsed by the XML node layer and built by the layout
// loader into widgets, with a handler, a font and the engine's default font known. A broken
// file may end in a framework exception or an empty loader, never in anything else. The
// engine is shut down after each input: it holds every widget made, also those of a build
// that failed halfway.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/ostrel/src/velkaro/microedition/lcdui/canvas.h"
#include "framework/ostrel/src/velkaro/microedition/lcdui/display.h"
#include "fuzz/framework/fuzz_heap.h"
#include "sdk/guilib/gui_engine.h"
#include "sdk/guilib/gui_loader.h"
#include "tests/sdk/guilib/text_support.h"

namespace {

using namespace qmt;

class LayoutFuzzCanvas final : public microedition::lcdui::DCanvas {
public:
    LayoutFuzzCanvas() {
        width = 240;
        height = 320;
    }
};

// Serves the input under every name; pictures never open.
class LayoutFuzzLocator final : public lang::DObject, public io::DResourceLocator {
public:
    LayoutFuzzLocator() : io::DResourceLocator(this) {}
    io::DInputStreamPtr getResourceAsStream(const lang::DStringPtr&) override {
        lang::DbyteArrayPtr data(
            new lang::DbyteArray(int(bytes.size()), reinterpret_cast<const signed char*>(bytes.data())));
        return io::DInputStreamPtr(new io::DByteArrayInputStream(data));
    }
    io::DInputStreamPtr getImageResourceAsStream(const lang::DStringPtr&) override {
        lang::throwException(lang::DIOException);
    }
    std::string bytes;
};

lang::DPtr<microedition::lcdui::DDisplay> g_layoutDisplay;
lang::DPtr<LayoutFuzzLocator> g_layoutLocator;

// Every node's name, text and class attribute, as a caller walking the tree reads them.
void WalkLayoutNodes(const guilib::DXMLNodePtr& node, int depth) {
    node->getName();
    if (node->isText()) {
        node->getText();
        return;
    }
    if (node->isElement()) node->getAttribute(lang::DStringPtr(u"class"));
    const util::DEnumerationPtr children = node->getChildren();
    while (children->hasMoreElements())
        WalkLayoutNodes(guilib::DXMLNodePtr(static_cast<guilib::DXMLNode*>(children->nextElement())), depth + 1);
}

template <class F>
void RunLayoutGuarded(F f) {
    try {
        f();
    } catch (const lang::DExceptionBase& e) {
        if (!e.isFramework()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::BindFrameworkHeap();
    g_layoutDisplay = new microedition::lcdui::DDisplay(0, 0);
    g_layoutDisplay->setCurrent(microedition::lcdui::DDisplayablePtr(new LayoutFuzzCanvas));
    g_layoutLocator = new LayoutFuzzLocator;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    g_layoutLocator->bytes.assign(reinterpret_cast<const char*>(data), size);
    const guilib::GUIEnginePtr engine = guilib::GUIEngine::getInstance();
    engine->setDefaultFont(gamelib::DImageFontPtr(new test::FixedFont(7, 4, 12)));
    {
        guilib::GUILoader::setResourceLocator(io::DResourceLocatorPtr(g_layoutLocator.raw()));
        util::DHashtablePtr handlers(new util::DHashtable(11, 75));
        handlers->put(lang::DObjectPtr(lang::DStringPtr(u"OnOkBtnClick")),
                      lang::DObjectPtr(new guilib::GUIEventParams(0x10001, 0, nullptr)));
        guilib::GUIFontHashPtr fonts(new guilib::GUIFontHash);
        fonts->add(lang::DStringPtr(u"/img/QCMain"), lang::DObjectPtr(new test::FixedFont(6, 3, 10)));
        guilib::GUIImageManagerHashPtr sets(new guilib::GUIImageManagerHash);
        RunLayoutGuarded([&] {
            const guilib::GUILoaderPtr loader = guilib::GUILoader::forFile(lang::DStringPtr(u"fuzz.wxs"));
            if (loader->root) RunLayoutGuarded([&] { WalkLayoutNodes(loader->root, 0); });
            for (int pass = 0; pass < 2; ++pass)
                RunLayoutGuarded([&] {
                    const guilib::GUIWidgetPtr built = loader->createWidgets(handlers, fonts, sets, nullptr);
                    if (built) built->layoutTree(true, true);
                });
        });
        guilib::GUILoader::releaseAll();
    }
    guilib::GUIEngine::shutdown();
    return 0;
}
