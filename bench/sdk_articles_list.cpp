// A frame of the news list: GUIController::update over a list of 100 articles on 480 x 320
// while one and while five elements open and close without rest, against a frame of the
// same list idle. Prints the ratios.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ratio_reporter.h"
#include "bench/sdk_screens_bench.h"
#include "sdk/content/serverarticles/articles.h"
#include "sdk/content/serverarticles/articles_widget_controller.h"

namespace {

namespace sg = com::brightkeel::sdk::gui;
using qmt::lang::DStringPtr;

constexpr int kArticles = 100;
constexpr int32_t kFrameMs = 16;

bench::SdkScreensBench* g_screens;

sg::ArticleArrayPtr articles() {
    sg::ArticleArrayPtr list(new sg::ArticleArray(kArticles));
    for (int i = 0; i < kArticles; ++i) {
        const std::string n = std::to_string(i);
        list->setElementAt(i, new sg::Article(i, nullptr, DStringPtr(new qmt::lang::DString(("Article " + n).c_str())),
                                              DStringPtr(new qmt::lang::DString(
                                                  ("The text of article " + n + ", two lines or three of it once "
                                                   "the list is as narrow as a phone's screen.")
                                                      .c_str())),
                                              nullptr, nullptr, nullptr, false, true));
    }
    return list;
}

// Frames of the list with the first `opening` elements kept moving: each one that comes to
// rest is tapped again.
void ListFrame(benchmark::State& state, int opening) {
    const sg::GUIControllerPtr gui = g_screens->startGui(480, 320);
    const qmt::lang::DObjectPtr shown =
        gui->showArticles(sg::ArticlesInfoPtr(new sg::ArticlesInfo(articles(), nullptr)), {}, false, 0, 0);
    const sg::ArticlesWidgetControllerPtr list(static_cast<sg::ArticlesWidgetController*>(shown.raw()));
    gui->update(kFrameMs);
    for (int i = 0; i < opening; ++i) list->onElementClick(i);
    for (auto _ : state) {
        for (int i = 0; i < opening; ++i) {
            const int32_t s = static_cast<sg::ArticleWidgetAnimator*>(list->animators->elementAt(i))->getState();
            if (s == sg::ArticleWidgetAnimator::kOpen || s == sg::ArticleWidgetAnimator::kClosed)
                list->onElementClick(i);
        }
        gui->update(kFrameMs);
    }
    list->close();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::SdkScreensBench screens;
    g_screens = &screens;
    for (int opening : {0, 1, 5})
        benchmark::RegisterBenchmark(("ListFrame/opening:" + std::to_string(opening)).c_str(), ListFrame, opening);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTimeRatio("ListFrame/opening:1", "ListFrame/opening:0");
    reporter.PrintTimeRatio("ListFrame/opening:5", "ListFrame/opening:0");
    return 0;
}
