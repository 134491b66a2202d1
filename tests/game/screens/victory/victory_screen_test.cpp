// The slide show of a won game on the news page's recorded audio channel: the pictures' cross
// fades, the won screen after them, the first pictures by kind and the silence.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/scene/scene/scene_choices.h"
#include "game/screens/victory/victory_controller.h"
#include "game/shell/game/game.h"
#include "game/shell/widgets/description_box.h"
#include "game/shell/widgets/person_image.h"
#include "tests/game/screens/news_fixture.h"
#include "tests/game/screens/story_fixture.h"

namespace screens_test {
namespace {

// Builds a VictoryController by hand on the fixture's view, calls its load and appear steps in
// that order, and then drives the slide show through nextPicture and OnUpdate instead of waiting
// for deferred calls. Queued reads the shared deferred-call list to see what the controller has
// scheduled. Tests that advance the show cancel that schedule first, and each test deletes its own
// controllers.
class Victory : public NewsScreen {
protected:
    VictoryController* Open(int kind) {
        auto* v = new VictoryController(kind);
        view_->AddElement(v);
        v->viewDidLoad();
        v->viewDidAppear(false);
        return v;
    }
    static int Queued(const VictoryController* v) {
        int n = 0;
        // Holders are matched by target address alone, so the count covers every call waiting on
        // this controller, whichever method it would run.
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
    // The waiting call is dropped before stepping by hand, so that counts taken later cover only
    // what the last nextPicture scheduled.
    CDeferredCalls::instance().cancelTarget(v);
    v->nextPicture();
    EXPECT_EQ(v->picture, 2);
    EXPECT_TRUE(v->backImage->IsVisible());
    EXPECT_TRUE(v->fading);
    const struct {
        int ms;
        uint8_t alpha;
        bool fading;
    } samples[] = {{0, 255, true}, {175, 127, true}, {175, 255, false}};
    // The times are steps, not totals: 0, 175 and 350 ms have passed after each one, given as 0,
    // 3500 and 3500 units. Halfway, 255 * 175 / 350 is 127.5, cut to 127.
    for (const auto& s : samples) {
        v->OnUpdate(s.ms * 20);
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
        // 7000 units are 350 ms, one whole fade, so no picture is still fading when the next is
        // asked for.
        v->OnUpdate(7000);
    }
    EXPECT_NE(v->endGamePicturePath(v->picture).find("E17"), std::string::npos);
    CDeferredCalls::instance().cancelTarget(v);
    // A call past the last picture leaves the number where it is and starts no fade.
    v->nextPicture();
    EXPECT_EQ(v->picture, VictoryController::kPictureCount);
    EXPECT_FALSE(v->fading);
    EXPECT_EQ(Queued(v), 1) << "the won screen, once";
    delete v;
}

TEST_F(Victory, KindsChooseTheFirstPicturesAndSilenceNeedsEverySwitchOff) {
    for (const char* key : {"adventureMusic", "seasonMusic", "soundEffects"})
        CIniFile::instance().setValueBool(CIniFile::kGameSection, key, false);
    g_audio.clear();
    VictoryController* v = Open(3);
    EXPECT_EQ(v->music, nullptr);
    // rfind from position 0 matches only at the start of the text, which makes this a prefix test.
    EXPECT_EQ(std::count_if(g_audio.begin(), g_audio.end(), [](const std::string& c) { return c.rfind("play", 0) == 0; }), 0);
    EXPECT_NE(v->endGamePicturePath(2).find("E2q"), std::string::npos);
    // "E3" would also be found in "E3q", so the next line is needed to pin the plain picture.
    EXPECT_NE(v->endGamePicturePath(3).find("E3"), std::string::npos);
    EXPECT_EQ(v->endGamePicturePath(3).find("E3q"), std::string::npos);
    delete v;
}

// Every picture of both kinds' slide shows is in the sample data.
TEST_F(Victory, EveryPictureOfTheSlideShowIsPainted) {
    const std::filesystem::path data = std::filesystem::path(K7Q_TEST_BIN_DIR).parent_path() / "data";
    for (int kind : {2, 3}) {
        VictoryController* v = Open(kind);
        CDeferredCalls::instance().cancelTarget(v);
        for (int n = 1; n <= VictoryController::kPictureCount; ++n)
            EXPECT_TRUE(std::filesystem::exists(data / v->endGamePicturePath(n))) << v->endGamePicturePath(n);
        delete v;
    }
}

}  // namespace
}  // namespace screens_test
