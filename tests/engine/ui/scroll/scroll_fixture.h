// The widget view with pointer and key input delivered at once, the UI clock advanced in
// steps, the log's pointer entries picked out, and the stored form of a view over an item
// source checked against what uires writes.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/ui/uires_group.h"
#include "tests/engine/ui/widget/widget_fixture.h"

namespace zu::test {

class ScrollTest : public WidgetView {
protected:
    void Press(CZuVec2 at) { Send(new CZuUIEventClick(0, true, at)); }
    void Release(CZuVec2 at) { Send(new CZuUIEventClick(0, false, at)); }
    void Move(CZuVec2 at) { Send(new CZuUIEventPointerMove(at)); }
    void Key(int32_t key, bool down) { Send(new CZuUIEventKey(key, down)); }
    void Send(CZuEvent* e) {
        controller_->QueueEvent(nullptr, e);
        controller_->Update();
    }
    // total milliseconds in steps of step.
    void Advance(int32_t total, int32_t step = 16) {
        for (int32_t t = 0; t < total; t += step) view_->Update(std::min(step, total - t));
    }
    std::vector<Draw> Frame() {
        Draws().clear();
        view_->Render();
        ZuGxResetFrame();
        return Draws();
    }
    // The log's clicks and moves only.
    static std::vector<std::string> Pointer() {
        std::vector<std::string> out;
        for (const std::string& s : Log())
            if (s.find("CLICK") != std::string::npos || s.find("POINTER_MOVE") != std::string::npos) out.push_back(s);
        return out;
    }
    // Reads what uires wrote for a View whose source is of sourceClass ("-" none), checks
    // the source and its owner and writes the view back.
    template <typename View>
    void ExpectStoredSource(const char* sourceClass) {
        View v;
        uires::Resources res;
        std::string text = std::string("group g\nelement v class ") + v.GetClassName() + " size 200 100 source " +
                           sourceClass + "\n";
        UiresGroupBytes(text, &res);
        std::string bytes = UiresElementBytes(res, "v");
        ASSERT_TRUE(Read(&v, bytes)) << text;
        v.Resolve();
        bool none = std::string(sourceClass) == "-";
        ASSERT_EQ(v.GetItemSource() == nullptr, none) << text;
        if (!none) {
            EXPECT_STREQ(v.GetItemSource()->GetClassName(), sourceClass);
            EXPECT_EQ(v.GetItemSource()->GetOwner(), &v);
        }
        EXPECT_EQ(Write(&v), bytes) << text;
    }
};

}  // namespace zu::test
