// The news page over a stand-in screen, as the news and victory tests show it: the sample
// scenes of each event kind, the game's screens registered but the stubbed ones, and every
// audio call recorded in order.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/scene/scene/scene_choices.h"
#include "game/screens/news/news_controller.h"
#include "game/screens/screens.h"
#include "game/shell/game/game.h"
#include "game/shell/widgets/description_box.h"
#include "game/shell/widgets/person_image.h"
#include "tests/game/screens/story_fixture.h"

namespace screens_test {

// Shows a news page on a stub screen and makes its effects visible from outside. Audio calls are
// patched to write into g_audio, and screens of the stubbed kinds leave their trace in g_stubs.
// SetUp changes the process-wide screen table and TearDown restores it, so tests do not affect
// each other. Show goes through Game, as play does, and then looks for the page among the host's
// children.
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

// Inline, so all sources that include this header share one list.
inline std::vector<std::string> g_audio;

inline int AudioPlay(const char* name, int32_t) {
    g_audio.push_back(std::string("play ") + name);
    return 0;
}

inline void AudioStop() { g_audio.push_back("stop"); }
inline int AudioRegister(int32_t, const void*, void*) { return 0; }
inline int AudioUnRegister(int32_t, const void*) { return 0; }

class NewsScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Saved before registerGameScreens writes the table, both for TearDown and for giving the
        // stubbed kinds their old rows back.
        for (int kind = 0; kind <= 1300; ++kind) saved_[kind] = screenRow(kind);
        registerGameScreens();
        for (int kind : kStubbedKinds) screenRow(kind) = saved_[kind];
        patch_.Set("k7qAudioPlay", &AudioPlay).Set("k7qAudioStop", &AudioStop);
        patch_.Set("k7qAudioRegister", &AudioRegister).Set("k7qAudioUnRegister", &AudioUnRegister);
        for (const char* key : {"adventureMusic", "seasonMusic", "soundEffects"})
            CIniFile::instance().setValueBool(CIniFile::kGameSection, key, true);
        LoadScenes(kNews);
        host_ = new zu::test::StubScreen(7, 0, 0);
        view_->AddElement(host_);
        root_->currentScreen = host_;
        battleRequested = 0;
        // Emptied at the end of the set-up, so a test sees only the calls it causes itself.
        g_audio.clear();
        zu::test::g_stubs = {};
    }
    void TearDown() override {
        // The host is null when SetUp returned early. The root lets go of it before the delete, so
        // it never holds a dead pointer.
        if (host_) {
            root_->currentScreen = nullptr;
            delete host_;
        }
        battleRequested = 0;
        for (auto& [kind, row] : saved_) screenRow(kind) = row;
        ScreenTest::TearDown();
    }
    // Gives the first page found, or null. The test has to delete it before the next Show, or the
    // old page would be found again.
    NewsController* Show(int scene, int kind) {
        Game::instance().eventKind = kind;
        Game::instance().showNews(int16_t(scene));
        for (zu::CZuUIElement* c : host_->Children())
            if (auto* news = dynamic_cast<NewsController*>(c)) return news;
        return nullptr;
    }
    static bool Shown(zu::CZuUIElement* e) { return e && e->IsVisible(); }
    std::map<int, ScreenRow> saved_;
    zu::test::StubScreen* host_ = nullptr;
};

}  // namespace screens_test
