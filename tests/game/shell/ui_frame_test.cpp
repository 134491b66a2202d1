#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/element/ui_element.h"
#include "engine/ui/text/ui_text_input.h"
#include "engine/ui/view/ui_controller.h"
#include "engine/ui/view/ui_view.h"
#include "game/shell/ui_frame.h"
#include "tests/engine/gx/core/gx_fixture.h"

using namespace wymr;

namespace zu::test {
namespace {

class Ticker : public CZuUIElement {
public:
    void OnUpdate(int32_t deltaMs) override { deltas.push_back(deltaMs); }
    std::vector<int32_t> deltas;
};

using GameUI = GxTest;

TEST(GameUIDelta, TwentyTimesTheFrameTimeAtMostFiftyMs) {
    struct Case {
        int64_t dt;
        int32_t delta;
    } cases[] = {{0, 0}, {16, 320}, {50, 1000}, {51, 1000}, {-1, 1000}, {int64_t(1) << 40, 1000}};
    for (const Case& c : cases) EXPECT_EQ(UIFrameDelta(c.dt), c.delta) << c.dt;
}

TEST_F(GameUI, StartsTheViewInModeTwoAndRunsAFrame) {
    ASSERT_TRUE(StartGameUI());
    EXPECT_FALSE(StartGameUI());
    CZuUIView* view = CZuUIView::Get();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(CZuUIController::Get(), nullptr);
    EXPECT_EQ(view->GetRenderMode(), 2);
    ASSERT_NE(CZuUITextInput::Get(), nullptr);
    EXPECT_EQ(CZuUITextInput::Get()->GetCursorFlashPeriod(), 10000);
    auto* ticker = new Ticker();
    view->AddElement(ticker);
    ticker->SetActive(true);
    ticker->SetUpdatable(true);
    RunUIFrame(16);
    RunUIFrame(400);
    EXPECT_EQ(ticker->deltas, (std::vector<int32_t>{320, 1000}));
    StopGameUI();
    EXPECT_EQ(CZuUIView::Get(), nullptr);
    EXPECT_EQ(CZuUIController::Get(), nullptr);
    EXPECT_EQ(CZuUITextInput::Get(), nullptr);
}

}  // namespace
}  // namespace zu::test
