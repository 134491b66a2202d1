// Sizer tests: a panel holding one sizer, and update passes run until the tree stops moving.
#pragma once

#include <cctype>
#include <string>

#include "sdk/guilib/gui_layout.h"
#include "tests/sdk/guilib/guilib_fixture.h"

namespace qmt::test {

using gl::GUILayoutItem;
using gl::GUILayoutItemPtr;
using gl::GUIRect;
namespace sf = gl::GUISizerFlags;

// A table row's name as a test name.
inline std::string GuiCaseName(const char* name) {
    std::string n = name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

class SizerTest : public GuiTest {
protected:
    // A panel of the given minimum holding the sizer.
    template <class L>
    lang::DPtr<L> InPanel(int32_t minW, int32_t minH) {
        panel_ = Make(1, 0, 0, 0, 0);
        panel_->setMinSize(minW, minH);
        lang::DPtr<L> sizer(new L);
        panel_->addChild(sizer);
        return sizer;
    }
    // Update passes with the queue drained after each; answers how many passes ran before
    // one found nothing queued.
    int Settle(const GUIWidgetPtr& root, int limit = 8) {
        for (int pass = 1; pass <= limit; ++pass) {
            root->layoutTree(false, false);
            const bool queued = engine_->queuedActionCount() > 0;
            while (GUIActionPtr a = engine_->nextAction()) engine_->runAction(a);
            if (!queued) return pass;
        }
        return limit + 1;
    }
    static GUIRect RectOf(const GUIWidgetPtr& w) { return w->rect; }

    GUIWidgetPtr panel_;
};

}  // namespace qmt::test
