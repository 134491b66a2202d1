// What the GUI library benchmarks run over: the module table on the C heap and a display
// whose current displayable answers a 240 x 320 screen.
#pragma once

#include "bench/malloc_heap.h"
#include "framework/ostrel/src/velkaro/microedition/lcdui/display.h"

namespace bench {

class GuiBenchDisplay {
public:
    // The display is made on the heap that the table binds.
    GuiBenchDisplay() {
        BindMallocHeap(api_);
        display_ = new qmt::microedition::lcdui::DDisplay(240, 320);
        display_->setCurrent(qmt::microedition::lcdui::DDisplayablePtr(new Screen));
    }
    // After the engine's shutdown, as main's last step.
    ~GuiBenchDisplay() { display_->setCurrent(nullptr); }

private:
    class Screen final : public qmt::microedition::lcdui::DDisplayable {
    public:
        Screen() { width = 240, height = 320; }
    };
    zu::test::FakeApi api_;
    qmt::lang::DPtr<qmt::microedition::lcdui::DDisplay> display_;
};

}  // namespace bench
