// The news page over the current screen: what the event kind and the scene change (close
// button, backdrop, music, resource summary), the empty page, the raid news, the battle the
// scene asked for, the speaker's description and the back key.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/scene/scene/scene_choices.h"
#include "game/screens/news/news_controller.h"
#include "game/shell/game/game.h"
#include "game/shell/widgets/description_box.h"
#include "game/shell/widgets/person_image.h"
#include "tests/game/screens/news_fixture.h"
#include "tests/game/screens/story_fixture.h"

namespace screens_test {
namespace {

TEST_F(NewsScreen, WhatTheKindAndTheSceneChange) {
    const struct {
        int scene, kind;
        bool close, backdrop, music, backCloses;
    } cases[] = {
        {20, -2, true, true, true, true},
        {21, -10, false, false, false, false},
        {22, -12, false, true, true, false},
        {31, -2, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        g_audio.clear();
        zu::test::g_stubs = {};
        NewsController* news = Show(c.scene, c.kind);
        ASSERT_NE(news, nullptr);
        EXPECT_TRUE(news->pageBuilt);
        EXPECT_EQ(Caption(news->textLabel), CScene::SceneText());
        EXPECT_EQ(Shown(news->closeButton), c.close);
        EXPECT_EQ(Shown(news->backdrop), c.backdrop);
        const bool played = std::find(g_audio.begin(), g_audio.end(), "play WyMr/sound/" + std::string(news->scene()->secondShortText) + ".mp3") != g_audio.end();
        EXPECT_EQ(played, c.music) << testing::PrintToString(g_audio);
        EXPECT_EQ(news->onBackPressed(), c.backCloses);
        if (!c.backCloses) news->tappedCancel();
        // Each frame runs one due call; the page's own timed calls may come first on a slow machine.
        Frames(32);
        // Closed: the scene's end code went to the game (a defeat opens the lost screen).
        EXPECT_FALSE(news->IsVisible());
        EXPECT_EQ(zu::test::g_stubs.made, (std::vector<std::string>{"106:-1:0"}));
        delete news;
    }
}

TEST_F(NewsScreen, TheBackdropCoversTheSideMargins) {
    NewsController* news = Show(20, -2);
    ASSERT_NE(news, nullptr);
    ASSERT_NE(news->backdrop, nullptr);
    const ScreenMetrics& m = ScreenMetrics::instance();
    const float k = m.scale() > 0 ? m.scale() : 1.0f;
    const float o = float(m.horizontalOffset());
    EXPECT_EQ(news->backdrop->GetSize().x, int32_t(o * 2 / k + 2) + m.designSize().first);
    EXPECT_EQ(news->backdrop->GetPos().x, int32_t(-o / k));
    delete news;
}

TEST_F(NewsScreen, AnEmptyPageClosesAtOnce) {
    NewsController* news = Show(23, -2);
    ASSERT_NE(news, nullptr);
    EXPECT_FALSE(news->pageBuilt);
    EXPECT_FALSE(news->IsVisible());
    // The game goes on once the page is out of the opening call.
    EXPECT_TRUE(zu::test::g_stubs.made.empty());
    // Each frame runs one due call; the page's own timed calls may come first on a slow machine.
    Frames(32);
    EXPECT_EQ(zu::test::g_stubs.made, (std::vector<std::string>{"106:-1:0"}));
    delete news;
}

// A battle the scene asked for is returned from; the scene's end code waits for it.
TEST_F(NewsScreen, APendingBattleIsClearedAndReturnedFrom) {
    NewsController* news = Show(20, -2);
    ASSERT_NE(news, nullptr);
    battleRequested = 1;
    news->tappedCancel();
    // Each frame runs one due call; the page's own timed calls may come first on a slow machine.
    Frames(32);
    EXPECT_EQ(battleRequested, 0);
    EXPECT_TRUE(zu::test::g_stubs.made.empty()) << testing::PrintToString(zu::test::g_stubs.made);
    delete news;
}

TEST_F(NewsScreen, OnlyTheRaidNewsStartsARaid) {
    for (int scene : {13, 20}) {
        NewsController* news = Show(scene, -2);
        ASSERT_NE(news, nullptr);
        battleRequested = 1;
        news->showRaidSetup();
        EXPECT_EQ(battleRequested, scene == 13 ? 0 : 1) << scene;
        battleRequested = 0;
        CDeferredCalls::instance().cancelTarget(root_);
        delete news;
    }
}

TEST_F(NewsScreen, TappingTheSpeakerOpensAndClosesTheDescription) {
    NewsController* news = Show(20, -2);
    ASSERT_NE(news, nullptr);
    CPlayerClan* clan = ThePlayerClan();
    ASSERT_NE(clan, nullptr);
    int16_t id = 0;
    for (int16_t seat : clan->ring)
        if (!id && clan->Person(seat)) id = seat;
    if (!id) {
        clan->AddRandomPerson();
        for (int16_t n = 1; n < 400 && !id; ++n)
            if (clan->Person(n)) id = n;
    }
    ASSERT_NE(clan->Person(id), nullptr);
    news->scene()->sceneValue = id;
    news->showSpeaker();
    EXPECT_EQ(Caption(news->speakerName), clan->Person(id)->name);
    EXPECT_EQ(All<PersonImage>(news->speakerFace).size(), 1u);
    news->handleLeaderTap();
    ASSERT_NE(news->descriptionBox, nullptr);
    EXPECT_EQ(news->descriptionBox->GetParent(), news->speakerFace);
    news->handleLeaderTap();
    EXPECT_EQ(news->descriptionBox, nullptr);
    EXPECT_TRUE(All<DescriptionBox>(news->speakerFace).empty());
    delete news;
}

TEST_F(NewsScreen, TheSummaryIsAnchoredAtTheSpeakerWithItsLongerDelay) {
    NewsController* news = Show(20, -2);
    ASSERT_NE(news, nullptr);
    EXPECT_FLOAT_EQ(news->deltaDelay(), 0.5f + 1.35f);
    const zu::CZuVec2 at = news->speakerFace->GetScreenPos({0, 0});
    const auto [anchor, alignment] = news->deltaAnchor();
    EXPECT_EQ(anchor.x, at.x + news->speakerFace->GetSize().x - 200);
    EXPECT_EQ(anchor.y, at.y + news->speakerFace->GetSize().y / 2);
    EXPECT_EQ(alignment, 2);
    delete news;
}

}  // namespace
}  // namespace screens_test
