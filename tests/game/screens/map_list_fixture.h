// The Relations and Trade screens over the sample templates and a new game's clan, as their tests
// open them: clans made known, on tabs of their own and in two tribes, and a handler fired by
// its owner and name.
#pragma once

#include <gtest/gtest.h>

#include "game/clan/record/tribe.h"
#include "game/shell/root/screen_table.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/support/screen_kit.h"

namespace zu::test {

class RelationsScreens : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        while (ClanCount() < 8) new CClan(true);
        clan->relations.clear();
        clan->tribe = 0;
        ScriptVarSetInt(wymr::kVarOpponent, 0);
    }
    void TearDown() override {
        ScreenTest::TearDown();
        // The clans and tribes made here go with the test, not with the process.
        ResetClans();
    }
    CClanRelation& Known(int c) {
        ClanByIndex(c)->active = true;
        CClanRelation& r = clan->Relation(c);
        r.contact = 1;
        return r;
    }
    // Clans 2..6 each on one tab of their own; with a tribe, clans 1 and 7 form it and clans 2
    // and 3 another.
    void Neighbours(bool tribes) {
        for (int c = 2; c <= 7; ++c) Known(c);
        clan->Relation(3).alliance = 1;
        clan->Relation(4).favors = -2;
        clan->Relation(5).favors = 3;
        clan->Relation(6).feud = 1;
        if (!tribes) return;
        auto* ours = new CTribe("Vornings");
        ours->AddClan(1);
        ours->AddClan(7);
        auto* theirs = new CTribe("Aldings");
        theirs->AddClan(2);
        theirs->AddClan(3);
    }
    static bool Fire(const char* owner, const char* handler) {
        return ScreenReadBack::FireOn(CZuUIView::Get(), owner, handler);
    }
};

}  // namespace zu::test
