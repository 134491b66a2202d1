// The news page over the current screen: what the event kind and the scene change (close
// button, backdrop, music, resource summary), the empty page, the raid news, the battle the
// scene asked for, the speaker's description and the back key; and the slide show of a won
// game on the same recorded audio channel.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/scene/scene/scene_choices.h"
#include "game/screens/news/news_controller.h"
#include "game/screens/screens.h"
#include "game/screens/victory/victory_controller.h"
#include "game/shell/game/game.h"
#include "game/shell/widgets/description_box.h"
#include "game/shell/widgets/person_image.h"
#include "tests/game/screens/story_fixture.h"

namespace screens_test {
namespace {

// Follows a news page from opening to closing, and the won game's slide show, with the audio calls
// and the stubbed screens recorded. The event kind and the scene number go in through Game, the
// tests act on the page by calling its handlers, and Frames then runs the deferred calls that
// finish the closing. The slide show tests reuse the same fixture but step the pictures by hand.
// Settings, the screen table, the battle request and the recordings are global, so SetUp prepares
// them in a fixed order.
const char* const kNews = R"(
.table 20 kind -2
.table 21 kind -10
.table 22 kind -12
.table 31 kind -2
.table 13 kind -2
.table 23 kind -2
.scene 20
    short_text "Harvest"
    text "The harvest is in."
    choice_parameter #-1
    end
.scene 21
    short_text "Omen"
    text "A sign in the sky."
    choice_parameter #-1
    end
.scene 22
    short_text "Feud"
    text "The feud goes on."
    choice_parameter #-1
    end
.scene 31
    short_text "Quiet"
    text "Nothing stirs."
    choice_parameter #-1
    end
.scene 13
    short_text "Raid"
    text "Raiders are seen."
    choice_parameter #-1
    end
.scene 23
    choice_parameter #-1
    end
)";

// Plays and stops share one list, so their order can be read from it as well.
std::vector<std::string> g_audio;
int AudioPlay(const char* name, int32_t) {
    g_audio.push_back(std::string("play ") + name);
    return 0;
}
void AudioStop() { g_audio.push_back("stop"); }
int AudioRegister(int32_t, const void*, void*) { return 0; }
int AudioUnRegister(int32_t, const void*) { return 0; }

class NewsScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The copy has to come before the registration, which writes the same table. It serves
        // twice: for the stubbed kinds just below and for the whole table in TearDown.
        for (int kind = 0; kind <= 1300; ++kind) saved_[kind] = screenRow(kind);
        registerGameScreens();
        for (int kind : kStubbedKinds) screenRow(kind) = saved_[kind];
        patch_.Set("k7qAudioPlay", &AudioPlay).Set("k7qAudioStop", &AudioStop);
        patch_.Set("k7qAudioRegister", &AudioRegister).Set("k7qAudioUnRegister", &AudioUnRegister);
        // Music is switched on here for each test; one that wants silence turns the keys off again
        // before it opens its screen.
        for (const char* key : {"adventureMusic", "seasonMusic", "soundEffects"})
            CIniFile::instance().setValueBool(CIniFile::kGameSection, key, true);
        LoadScenes(kNews);
        host_ = new zu::test::StubScreen(7, 0, 0);
        view_->AddElement(host_);
        root_->currentScreen = host_;
        battleRequested = 0;
        // Cleared after the host is in place, so nothing from the set-up counts as the page's
        // doing.
        g_audio.clear();
        zu::test::g_stubs = {};
    }
    void TearDown() override {
        // After a skipped SetUp there is no host, and the saved rows are empty too, so the loop
        // below then writes nothing.
        if (host_) {
            root_->currentScreen = nullptr;
            delete host_;
        }
        battleRequested = 0;
        for (auto& [kind, row] : saved_) screenRow(kind) = row;
        ScreenTest::TearDown();
    }
    // The kind must be set before showNews, which opens the page. The search takes the first news
    // page among the children, so a test that shows several deletes each one before the next.
    NewsController* Show(int scene, int kind) {
        Game::instance().eventKind = kind;
        Game::instance().showNews(int16_t(scene));
        for (zu::CZuUIElement* c : host_->Children())
            if (auto* news = dynamic_cast<NewsController*>(c)) return news;
        return nullptr;
    }
    // An element that was not made counts as not shown, just like a hidden one.
    static bool Shown(zu::CZuUIElement* e) { return e && e->IsVisible(); }
    std::map<int, ScreenRow> saved_;
    zu::test::StubScreen* host_ = nullptr;
};

TEST_F(NewsScreen, WhatTheKindAndTheSceneChange) {
    // Scenes 20 and 31 have the same kind and differ only in the music, so that is the scene's
    // part. The other kinds take away the close button, and with it the back key's power to close;
    // kind -10 also loses the backdrop and the music.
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
        // The file is named after the scene's second short text. Only this one entry is looked
        // for, so other sounds and stops in the list do no harm.
        const bool played = std::find(g_audio.begin(), g_audio.end(), "play WyMr/sound/" + std::string(news->scene()->secondShortText) + ".mp3") != g_audio.end();
        EXPECT_EQ(played, c.music) << testing::PrintToString(g_audio);
        // The call does more than answer: where it returns true it has also begun the closing.
        // Where it returns false the cancel handler closes the page, so all cases reach the same
        // end below.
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
    // Falls back to 1 so that the divisions below have no zero scale. A margin of 50 at scale 2
    // with a design width of 480 gives a backdrop 50 + 2 + 480 = 532 wide, starting at -25.
    const float k = m.scale() > 0 ? m.scale() : 1.0f;
    const float o = float(m.horizontalOffset());
    EXPECT_EQ(news->backdrop->GetSize().x, int32_t(o * 2 / k + 2) + m.designSize().first);
    EXPECT_EQ(news->backdrop->GetPos().x, int32_t(-o / k));
    delete news;
}

TEST_F(NewsScreen, AnEmptyPageClosesAtOnce) {
    // Scene 23 has neither a text nor a short text, so there is nothing to build. The page is
    // still the host's child, which is why Show finds it.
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
    // Set by hand once the page is open, as a scene's script would leave it.
    battleRequested = 1;
    news->tappedCancel();
    // Each frame runs one due call; the page's own timed calls may come first on a slow machine.
    Frames(32);
    // The request is used up by the closing, and the empty list of stubs below shows that no next
    // screen was made in its place.
    EXPECT_EQ(battleRequested, 0);
    EXPECT_TRUE(zu::test::g_stubs.made.empty()) << testing::PrintToString(zu::test::g_stubs.made);
    delete news;
}

TEST_F(NewsScreen, OnlyTheRaidNewsStartsARaid) {
    for (int scene : {13, 20}) {
        NewsController* news = Show(scene, -2);
        ASSERT_NE(news, nullptr);
        // Set to 1 so that the effect can be seen: the raid scene's set-up takes it back to 0,
        // while for scene 20 the call does nothing and the 1 stays.
        battleRequested = 1;
        news->showRaidSetup();
        EXPECT_EQ(battleRequested, scene == 13 ? 0 : 1) << scene;
        battleRequested = 0;
        // The raid set-up may have left calls waiting on the root; they are dropped here so that
        // none runs after the page is deleted.
        CDeferredCalls::instance().cancelTarget(root_);
        delete news;
    }
}

TEST_F(NewsScreen, TappingTheSpeakerOpensAndClosesTheDescription) {
    NewsController* news = Show(20, -2);
    ASSERT_NE(news, nullptr);
    CPlayerClan* clan = ThePlayerClan();
    ASSERT_NE(clan, nullptr);
    // 0 means nobody found yet. The first filled seat of the ring wins; with an empty ring a
    // person is added and the numbers from 1 to 399 are tried until one is in use.
    int16_t id = 0;
    for (int16_t seat : clan->ring)
        if (!id && clan->Person(seat)) id = seat;
    if (!id) {
        clan->AddRandomPerson();
        for (int16_t n = 1; n < 400 && !id; ++n)
            if (clan->Person(n)) id = n;
    }
    ASSERT_NE(clan->Person(id), nullptr);
    // The scene's value carries the speaker's number, so it has to be set before showSpeaker reads
    // it.
    news->scene()->sceneValue = id;
    news->showSpeaker();
    EXPECT_EQ(Caption(news->speakerName), clan->Person(id)->name);
    EXPECT_EQ(All<PersonImage>(news->speakerFace).size(), 1u);
    news->handleLeaderTap();
    ASSERT_NE(news->descriptionBox, nullptr);
    EXPECT_EQ(news->descriptionBox->GetParent(), news->speakerFace);
    // The same handler opens and closes. The check of the children below makes sure the box has
    // left the face and that not just the pointer was cleared.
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
    // The anchor lies 200 units left of the face's right edge, at half its height. A face at 300,
    // 100 of size 120 x 160 would give 220, 180.
    EXPECT_EQ(anchor.x, at.x + news->speakerFace->GetSize().x - 200);
    EXPECT_EQ(anchor.y, at.y + news->speakerFace->GetSize().y / 2);
    EXPECT_EQ(alignment, 2);
    delete news;
}

// Builds on the news fixture for its recorded audio and its switched-on music; the slide show
// itself is made directly and does not pass through Game.
class Victory : public NewsScreen {
protected:
    // The two view calls are made by hand in the order a shown screen gets them, after the
    // controller has joined the view.
    VictoryController* Open(int kind) {
        auto* v = new VictoryController(kind);
        view_->AddElement(v);
        v->viewDidLoad();
        v->viewDidAppear(false);
        return v;
    }
    // Counts the deferred calls aimed at this controller, whatever method they would run.
    // Addresses are compared as plain pointers, and each match adds 1.
    static int Queued(const VictoryController* v) {
        int n = 0;
        for (const PtrHolder* h : CDeferredCalls::instance().holders())
            n += h->target() == static_cast<const void*>(v);
        return n;
    }
};

// 20 update units a millisecond: a picture is fully in after 350 ms.
TEST_F(Victory, PicturesCrossFadeOneEveryTwoSecondsThenTheWonScreen) {
    VictoryController* v = Open(2);
    EXPECT_NE(std::find(g_audio.begin(), g_audio.end(), "play WyMr/sound/WinGameMusic.mp3"), g_audio.end())
        << testing::PrintToString(g_audio);
    EXPECT_EQ(v->picture, 1);
    EXPECT_NE(v->endGamePicturePath(1).find("E1k"), std::string::npos);
    EXPECT_FALSE(v->backImage->IsVisible());
    EXPECT_EQ(Queued(v), 1);
    // The waiting call is cancelled before each step by hand, so that no timer can turn a picture
    // as well and the count of queued calls stays exact.
    CDeferredCalls::instance().cancelTarget(v);
    v->nextPicture();
    EXPECT_EQ(v->picture, 2);
    EXPECT_TRUE(v->backImage->IsVisible());
    EXPECT_TRUE(v->fading);
    // The updates add up: 175 ms are 3500 of 7000 units, which takes the front image's alpha from
    // 255 to 127, and the next 175 ms end the fade.
    const struct {
        int ms;
        uint8_t alpha;
        bool fading;
    } samples[] = {{0, 255, true}, {175, 127, true}, {175, 255, false}};
    for (const auto& s : samples) {
        v->OnUpdate(s.ms * 20);
        // The third sample ends the fade, so its alpha is checked after the loop, together with
        // the back image being hidden again.
        if (s.fading) {
            EXPECT_EQ(v->frontImage->GetColour().a, s.alpha) << s.ms;
        }
        EXPECT_EQ(v->fading, s.fading) << s.ms;
    }
    EXPECT_EQ(v->frontImage->GetColour().a, 255);
    EXPECT_FALSE(v->backImage->IsVisible());
    while (v->picture < VictoryController::kPictureCount) {
        CDeferredCalls::instance().cancelTarget(v);
        v->nextPicture();
        // 7000 units are the whole 350 ms, so each picture's fade is over before the next one is
        // asked for.
        v->OnUpdate(7000);
    }
    EXPECT_NE(v->endGamePicturePath(v->picture).find("E17"), std::string::npos);
    CDeferredCalls::instance().cancelTarget(v);
    // At the last picture the count must not go up and no fade may begin; the call only queues
    // what follows the show.
    v->nextPicture();
    EXPECT_EQ(v->picture, VictoryController::kPictureCount);
    EXPECT_FALSE(v->fading);
    EXPECT_EQ(Queued(v), 1) << "the won screen, once";
    delete v;
}

TEST_F(Victory, KindsChooseTheFirstPicturesAndSilenceNeedsEverySwitchOff) {
    // The switches must go off before Open, since the music is chosen when the view appears or
    // loads.
    for (const char* key : {"adventureMusic", "seasonMusic", "soundEffects"})
        CIniFile::instance().setValueBool(CIniFile::kGameSection, key, false);
    g_audio.clear();
    VictoryController* v = Open(3);
    EXPECT_EQ(v->music, nullptr);
    // Only entries that begin with "play" count, so a recorded stop would not break the silence.
    EXPECT_EQ(std::count_if(g_audio.begin(), g_audio.end(), [](const std::string& c) { return c.rfind("play", 0) == 0; }), 0);
    // With kind 3 the second picture has a name of its own, while the third already has the plain
    // one, so the kind's letter must not be put on that path.
    EXPECT_NE(v->endGamePicturePath(2).find("E2q"), std::string::npos);
    EXPECT_NE(v->endGamePicturePath(3).find("E3"), std::string::npos);
    EXPECT_EQ(v->endGamePicturePath(3).find("E3q"), std::string::npos);
    delete v;
}

}  // namespace
}  // namespace screens_test
