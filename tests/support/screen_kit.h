// The screen test kit: a UI view with the game's screen group built from text (layouts by the
// UI resource writer, textures by the group writer, fonts by the font writer), UI events fired
// by handler name, deferred calls on a clock that moves only when the test says, a game state
// built over the clan tests' fixtures, and read-back of captions, visibility, script variables
// and the navigation a screen queued.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ui/element/ui_element.h"
#include "engine/ui/signal/delegate.h"
#include "engine/ui/view/ui_view.h"
#include "engine/ui/widget/ui_button.h"
#include "engine/ui/widget/ui_label.h"
#include "game/clan/people/person.h"
#include "game/clan/record/clan.h"
#include "game/clan/world/exploration_grid.h"
#include "game/clan/world/world_content.h"
#include "game/clan/world/zone_model.h"
#include "game/scene/random/script_random.h"
#include "game/scene/vars/script_vars.h"
#include "game/shell/frame/deferred_calls.h"
#include "game/shell/frame/screen_metrics.h"
#include "game/shell/frame/ui_controller.h"
#include "launcher/host/host_clock.h"
#include "tests/engine/ui/widget/widget_fixture.h"
#include "tests/game/clan/clan_fixture.h"
#include "tests/game/clan/map_fixture.h"
#include "tests/support/fake_host_clock.h"
#include "tests/support/process_screen.h"
#include "tests/support/screen_group.h"

namespace zu::test {

// The screens' group file (named as the screens look it up) from a layout text in the UI
// writer's form, with kScreenKitTextures, more textures in the group writer's form, and fonts
// in the font writer's form ("font NAME FACE points N" lines over DejaVu).
inline groupbin::Bytes ScreenGroupBytes(const std::string& layouts, const std::string& textures = "",
                                        const std::string& fonts = "") {
    groupbin::Bytes bytes;
    std::string error;
    EXPECT_TRUE(BuildScreenGroup(wymr::resGroupName(), layouts, textures, fonts, &bytes, &error)) << error;
    return bytes;
}

// The clan model's state for a screen: the sample world's names, fresh clans, persons, script
// variables and dice; clans and zones by the clan tests' helpers. Stop() (or the kit's tear
// down) puts everything back.
class ScreenGame {
public:
    void Start(const std::filesystem::path& base) {
        std::filesystem::create_directories(base / "rom" / "WyMr");
        {
            std::ofstream out(base / "rom" / "WyMr" / "world.txt", std::ios::binary);
            out << clan_test::SampleWorldText();
        }
        ASSERT_TRUE(wymr::LoadWorldContent("rom://WyMr/world.txt")) << wymr::WorldContentError();
        wymr::SetScriptRandom(&dice);
        dice.Seed(1234);
        wymr::ScriptResetAllVars();
        wymr::ScriptGameDate = 14629;
        Clear();
        started_ = true;
    }
    void Stop() {
        if (!started_) return;
        Clear();
        clan_test::ClearTestMap();
        wymr::SetScriptRandom(nullptr);
        wymr::SetWorldContent(wymr::WorldContent());
        started_ = false;
    }
    // Clan 1 the player's, 2..n others, named from an unshuffled pool.
    void World(int clans) {
        wymr::FillNamePool(false);
        new wymr::CPlayerClan(true);
        for (int i = 2; i <= clans; ++i) new wymr::CClan(true);
    }
    // One-pixel zones in a row with owners and links (the clan tests' MakeMap).
    void Zones(std::initializer_list<clan_test::ZoneRow> rows) { clan_test::MakeMap(rows); }
    // A drawn map; owner[i] > 0 gives zone i to that clan.
    void Map(const mapbuild::Map& map, std::initializer_list<int16_t> owners = {}) {
        clan_test::LoadTestMap(map);
        int16_t zone = 0;
        for (int16_t owner : owners) {
            if (owner > 0 && wymr::ClanByIndex(owner)) wymr::ClanByIndex(owner)->AddZone(zone);
            ++zone;
        }
    }
    static wymr::CPlayerClan* Player() { return wymr::ThePlayerClan(); }
    static void Var(int n, int32_t value) { wymr::ScriptVarSetInt(int16_t(n), value); }
    static void VarText(int n, const char* text) { wymr::ScriptVarSetText(int16_t(n), text); }

    clan_test::ScriptedRandom dice;

private:
    static void Clear() {
        wymr::ResetClans();
        wymr::ResetPersonPools();
        wymr::ResetNamePools();
        wymr::ClearExplorationGrid();
    }
    bool started_ = false;
};

// What a screen left behind, for any screen fixture: the deferred calls on the kit's clock,
// the navigation they hold, and captions, visibility and script variables.
struct ScreenReadBack {
    // The clock of the deferred calls moves by ms (the kit's clock must be installed), then the queue has one turn.
    static void Advance(int64_t ms) {
        k7q::test::FakeHostClock::Advance(ms);
        CDeferredCallsTurn();
    }
    static void CDeferredCallsTurn() { wymr::CDeferredCalls::instance().update(); }
    // Turns of the queue (each runs at most one due call) until it has nothing due.
    static void RunDueCalls(int turns = 32) {
        for (int i = 0; i < turns; ++i) CDeferredCallsTurn();
    }
    // How many queued calls of the member function wait (navigation: RootController's
    // showMainScreen, backToMainScreen; Game's continue steps ...).
    template <typename T, typename R, typename... A>
    static int Queued(R (T::*method)(A...)) {
        int n = 0;
        for (const wymr::PtrHolder* h : wymr::CDeferredCalls::instance().holders()) {
            auto* call = dynamic_cast<const wymr::MethodPtrHolderN<T, R, A...>*>(h);
            if (call && call->method() == method) ++n;
        }
        return n;
    }
    // The bound arguments of the first queued call of the member function.
    template <typename T, typename R, typename... A>
    static std::tuple<A...> QueuedArguments(R (T::*method)(A...)) {
        for (const wymr::PtrHolder* h : wymr::CDeferredCalls::instance().holders()) {
            auto* call = dynamic_cast<const wymr::MethodPtrHolderN<T, R, A...>*>(h);
            if (call && call->method() == method) return call->arguments();
        }
        ADD_FAILURE() << "nothing of that kind is queued";
        return {};
    }
    // Drops every queued call unrun: navigation a test has read must not act later.
    static void DropQueuedCalls() {
        wymr::CDeferredCalls& q = wymr::CDeferredCalls::instance();
        for (const wymr::PtrHolder* h : q.holders()) q.cancel(const_cast<wymr::PtrHolder*>(h), true);
    }

    // Read-back by element name under root; a missing element answers "<none>" or false.
    static std::string Caption(CZuUIElement* root, const char* name) {
        CZuUIElement* e = root ? root->FindChild(name, true) : nullptr;
        if (!e) return "<none>";
        const char* text = CZuUILabel::GetCaption(e);
        return text ? text : "";
    }
    static bool Visible(CZuUIElement* root, const char* name) {
        CZuUIElement* e = root ? root->FindChild(name, true) : nullptr;
        return e && e->IsVisible();
    }
    static bool Exists(CZuUIElement* root, const char* name) { return root && root->FindChild(name, true); }
    static int32_t Var(int n) { return wymr::ScriptVars[n].ToInt(); }
    // The handler registered on the view under owner (a class name) and handler name, called as
    // a layout button calls it; false when none is registered.
    static bool FireOn(CZuUIView* view, const char* owner, const char* handler, CZuUIElement* sender = nullptr) {
        IDelegateQuery* d = view ? view->FindDelegate(nullptr, true, ZuStringHash(owner), ZuStringHash(handler)) : nullptr;
        auto* call = dynamic_cast<IDelegateN<CZuUIElement*>*>(d);
        if (!call) return false;
        call->Invoke(sender);
        return true;
    }
    static std::string VarText(int n) { return wymr::ScriptVars[n].OwnText(); }

};

class ScreenKit : public WidgetView, public ScreenReadBack {
protected:
    void SetUp() override {
        WidgetView::SetUp();
        SetProcessScreenSize();
        wymr::initColours();
        // The deferred calls read the platform timer; it now moves only by Advance.
        k7q::test::FakeHostClock::Install(k7q::host::ClockMonotonicNs(), k7q::host::ClockRealtimeNs());
        DropQueuedCalls();
        game.Start(base_);
    }
    void TearDown() override {
        DropQueuedCalls();
        view_->DestroyElements();
        if (group_) ZuResManager()->DestroyGroup(group_);
        group_ = nullptr;
        game.Stop();
        k7q::test::FakeHostClock::Remove();
        WidgetView::TearDown();
    }

    // The screens' group of ScreenGroupBytes, loaded as the screens' group.
    CZuResGroup* LoadScreenGroup(const std::string& layouts, const std::string& textures = "",
                                 const std::string& fonts = "") {
        const groupbin::Bytes bytes = ScreenGroupBytes(layouts, textures, fonts);
        const std::string file = std::string(wymr::resGroupName()) + ".group";
        Put(base_ / "rom" / (file + ".bin"), std::string(bytes.begin(), bytes.end()));
        if (group_) ZuResManager()->DestroyGroup(group_);
        group_ = ZuResManager()->LoadGroup(file.c_str(), false);
        EXPECT_NE(group_, nullptr) << ZuResLastLoadError();
        return group_;
    }
    // A screen added to the view and given its first frame (which loads it).
    template <typename S>
    S* Show(S* screen) {
        view_->AddElement(screen);
        Frame();
        return screen;
    }
    // One frame of the view: update, layout, render, and the deferred calls' turn.
    void Frame(int32_t ms = 20) {
        view_->Update(ms);
        view_->Layout();
        view_->Render();
        ZuGxResetFrame();
        CDeferredCallsTurn();
    }

    // The handler registered under owner (a class name) and handler name, called as a layout
    // button calls it; false when none is registered.
    bool Fire(const char* owner, const char* handler, CZuUIElement* sender = nullptr) {
        return FireOn(view_, owner, handler, sender);
    }
    // Presses and releases the named button under root, so that its bound handlers run.
    bool Press(CZuUIElement* root, const char* name) {
        auto* b = dynamic_cast<CZuUIButton*>(root ? root->FindChild(name, true) : nullptr);
        if (!b) return false;
        view_->Reactivate();
        b->SetPressed(true);
        b->SetPressed(false);
        return true;
    }

    ScreenGame game;
    CZuResGroup* group_ = nullptr;
};

}  // namespace zu::test
