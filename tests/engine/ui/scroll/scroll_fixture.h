// The widget view with pointer and key input delivered at once, the UI clock advanced in
// steps, and the log's pointer entries picked out.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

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
};

}  // namespace zu::test
