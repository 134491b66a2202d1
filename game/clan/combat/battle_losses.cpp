// A clan's side of the battle rules: the killed and wounded of a fight taken from its
// population groups, and the small tests of its military and population balance.
#include "engine/core/crt/crt.h"
#include "game/clan/record/clan.h"
#include "game/scene/dice/dice.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/vars/script_vars.h"
#include "engine/core/util/trace.h"

namespace wymr {

namespace {

// 0 for a scene the file does not hold (or with no file loaded).
int SceneStatusOf(int id) {
    const int16_t* status = SceneStatus();
    // Scene ids start at 1 while the status array starts at 0, so id 1 reads status[0].
    return status && id >= 1 && id <= SceneCount() ? status[id - 1] : 0;
}

}  // namespace

int16_t CClan::PeopleCount() { return Sat16(TotalPopulation() + ChildCount()); }

bool CClan::HasSpareHorses() const {
    // The division is whole: 30 weaponthanes and a noble sum of 11 need 30 + 5 = 35, so 36 horses
    // is the least that counts as spare.
    return horses > 20 && horses > weaponthanes.Total() + (nobles.Total() + NobleCount(5)) / 2;
}

void CClan::BattleLosses1(int16_t, int16_t footmenWounded, int16_t footmenKilled, int16_t weaponthanesWounded,
                          int16_t weaponthanesKilled, CClan*, bool) {
    // One negative count drops the whole set of losses, so nothing is half applied.
    if (footmenWounded < 0 || footmenKilled < 0 || weaponthanesWounded < 0 || weaponthanesKilled < 0) return;
    weaponthanes.wounded = Sat16(weaponthanes.wounded + weaponthanesWounded);
    // The wounded leave the healthy count as the dead do, but stay in the clan: from 10 healthy, 3
    // wounded and 2 killed leave 5 healthy.
    SetWeaponthanes(Sat16(weaponthanes.healthy - weaponthanesWounded - weaponthanesKilled));
    // Footmen come from the first group that has anyone; the nobles last, as long as any live.
    auto take = [this](bool wound) {
        // The group is chosen afresh for each person, so losses spill over: with 2 healthy farmers
        // and 3 healthy hunters, 4 footmen lost are 2 farmers and 2 hunters. When no group passes
        // its test, the loss is dropped.
        if (farmers.healthy > 0) {
            --farmers.healthy;
            if (wound) ++farmers.wounded;
        } else if (hunters.healthy > 0) {
            --hunters.healthy;
            if (wound) ++hunters.wounded;
        } else if (crafters.healthy > 0) {
            if (wound) {
                --crafters.healthy;
                ++crafters.wounded;
            } else {
                SetCrafters(static_cast<int16_t>(crafters.healthy - 1));
            }
        } else if (NobleCount(0) + nobles.healthy > 0) {
            --nobles.healthy;
            if (wound) ++nobles.wounded;
        }
    };
    // The dead are taken before the wounded, so if people run out it is the wounds that are
    // dropped.
    for (int i = 0; i < footmenKilled; ++i) take(false);
    for (int i = 0; i < footmenWounded; ++i) take(true);
}

// Decides the follow-up scenes from the counts passed in, then lets CClan::BattleLosses1 take the
// people out of their groups.
void CPlayerClan::BattleLosses1(int16_t kind, int16_t footmenWounded, int16_t footmenKilled,
                                int16_t weaponthanesWounded, int16_t weaponthanesKilled, CClan* enemy, bool won) {
    auto trace = [&] {
        zu::trace("CPlayerClan::BattleLosses1: %d, %d, %d, %d, %d, %d\n", kind, footmenWounded, footmenKilled,
                    weaponthanesWounded, weaponthanesKilled, won ? 1 : 0);
    };
    trace();
    // Grows by the number of dead, not by one for each fight; the wounded add nothing.
    battlesThisYear = Sat16(battlesThisYear + footmenKilled + weaponthanesKilled);
    if (enemy) {
        const int16_t e = enemy->index;
        if (kind == kBattleRaid && weaponthanesKilled >= 2 && !ScriptVars[kVarTutorial].IsTrue() && RollDie(5) == 1 &&
            ScriptVarGetInt(kVarEnemyAfterLostAttack) == 0 && CaptivesHeldOf(e) == 0) {
            // ScriptLoadClan leaves the clan in ScriptAccumulator, which must be copied before
            // another load replaces it.
            ScriptLoadClan(e);
            ScriptVars[kVarEnemyAfterLostAttack] = ScriptAccumulator;
            QueueScene(749, 1);
        }
        if (footmenKilled >= 3 && kind == kBattleRaidOnClan && RollDie(3) == 1 && SceneStatusOf(430) <= 0 &&
            enemy->kind != kFactionClanKind && !IsFeudingWith(e) && !won) {
            ScriptLoadClan(e);
            ScriptVars[kVarEnemyAfterLostDefence] = ScriptAccumulator;
            QueueScene(430, 1);
        }
    }
    trace();
    CClan::BattleLosses1(kind, footmenWounded, footmenKilled, weaponthanesWounded, weaponthanesKilled, enemy, won);
}

}  // namespace wymr
