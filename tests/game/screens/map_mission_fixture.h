// The mission dialogs over the sample templates and map with a new game's clan and three known
// clans, as the emissary's and the caravan's tests open them: the dialog's rows, its send
// button, and a box as the player's touch changes it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/clan/world/zone_model.h"
#include "game/screens/map/clan_mission_dialog.h"
#include "game/shell/root/screen_table.h"
#include "game/shell/widgets/check_box.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/game/shell/post_log.h"
#include "tests/support/screen_kit.h"

namespace zu::test {

class MapMissions : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        k7q::test::FakeHostClock::Install(k7q::host::ClockMonotonicNs(), k7q::host::ClockRealtimeNs());
        ScreenReadBack::DropQueuedCalls();
        if (ZoneCount() == 0) {
            ASSERT_TRUE(loadMap("rom://WyMr/Map.tirnmap")) << MapLoadError();
        }
        if (clan->zones.Empty()) clan->AddZone(zonesNamed("Stonehollow", false));
        while (clan->PersonCount() < 4) clan->AddRandomPerson();
        clan->weaponthanes.healthy = 12;
        clan->farmers.healthy = 40;
        // Three known clans, each at home in a zone of the sample map.
        for (int c = 2; c <= 4; ++c) {
            auto* other = new CClan(true);
            clan->SetContact(other->index, 1);
            other->AddZone(int16_t(10 * c));
        }
    }
    void TearDown() override {
        ScreenReadBack::DropQueuedCalls();
        k7q::test::FakeHostClock::Remove();
        ScreenTest::TearDown();
    }
    template <typename T>
    T* Open() {
        return ShowLoaded<T>();
    }
    // The clan of the n-th row of the dialog's clans list.
    static int16_t RowClan(ClanMissionDialog* d, int row) { return d->clanAt(row + 1); }
    static bool SendEnabled(ManagementController* d) { return static_cast<CZuUIButton*>(d->actionButton)->IsEnabled(); }
    // The player's touch: press and release, so the box changes as a click changes it.
    static void Tap(CCheckBox* box) {
        ASSERT_NE(box, nullptr);
        CZuUIEventClick press(1, true, {0, 0}), release(1, false, {0, 0});
        box->HandleClick(&press);
        box->HandleClick(&release);
    }
    static std::vector<bool> GoalRowsEnabled(const std::string& text) {
        std::vector<bool> enabled;
        size_t start = 0;
        while (start <= text.size()) {
            const size_t end = text.find('\r', start);
            enabled.push_back(text[start] != '-');
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return enabled;
    }
};

}  // namespace zu::test
