// What the GUI library benchmarks run over: the module table on the C heap and a display
// whose current displayable answers a 240 x 320 screen (or the size given to resize).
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
    void resize(int32_t w, int32_t h) {
        display_->setCurrent(qmt::microedition::lcdui::DDisplayablePtr(new Screen(w, h)));
    }

private:
    class Screen final : public qmt::microedition::lcdui::DDisplayable {
    public:
        explicit Screen(int32_t w = 240, int32_t h = 320) { width = w, height = h; }
    };
    zu::test::FakeApi api_;
    qmt::lang::DPtr<qmt::microedition::lcdui::DDisplay> display_;
};

}  // namespace bench
