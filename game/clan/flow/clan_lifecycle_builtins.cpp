// Built-ins that change which clans and tribes exist and how they are bound to the player.
#include "game/clan/flow/clan_world_builtins.h"
#include "game/clan/record/tribe.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// Clan and tribe references hold indices up to 127, and the save file refuses more: a scene
// that asks for one more gets the number 0 instead.
constexpr size_t kMaxTribeCount = 127;
constexpr int16_t kClanLeftScene = 339;
constexpr int16_t kNewClanVar = 283, kLeftClanVar = 525;

uint32_t NewClan(CSceneInterpreter&, uint16_t, uint32_t next) {
    if (!PlayerClan() || ClanCount() >= kMaxClans) {
        ScriptSetInt(0);
    } else {
        CClan* c = new CClan(true);
        c->HomeZone(-1, 3, false);
        ScriptLoadClan(c->index);
    }
    ScriptVars[kNewClanVar] = ScriptAccumulator;
    return next;
}

// The clan leaves the player's world: no more dealings, no tribe, and a scene to tell it.
uint32_t ClanLeaves(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    CClan* p = PlayerClan();
    if (!p) return next;
    CClan& c = *ClanByIndex(ScriptAccumulator.ClanIndex());
    const int16_t i = c.index;
    c.active = false;
    c.RemoveFirstSeatPerson();
    c.captivesHeld = 0;
    CClanRelation& r = p->Relation(i);
    r.captivesTaken = 0;
    r.alliance = 0;
    p->SetFeud(i, 0);
    r.tradeRoute = false;
    p->SetContact(i, 0);
    r.tributePaid = 0;
    for (int16_t& t : r.tributeReceived) t = 0;
    c.JoinTribe(0);
    ScriptLoadClan(i);
    ScriptVars[kLeftClanVar] = ScriptAccumulator;
    QueueScene(kClanLeftScene, -1);
    r.nearby = false;
    r.adjacent = false;
    return next;
}

uint32_t FormFourTribes(CSceneInterpreter&, uint16_t, uint32_t next) {
    for (int k = 0; k < 4; ++k) FormTribes();
    return next;
}

// A tribe named by the operand's text, or with a drawn name.
uint32_t NewTribe(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    const CScriptValue x = ScriptAccumulator;
    if (Tribes().size() >= kMaxTribeCount) {
        ScriptSetInt(0);
        return next;
    }
    const CTribe* t = !x.IsSet() && x.HasText() ? new CTribe(x.OwnText()) : new CTribe();
    ScriptLoadTribe(t->id);
    return next;
}

// True when no other tribe of two or more clans has a king of that sex.
uint32_t NoOtherTribeKingOfSex(CSceneInterpreter&, uint16_t opcode, uint32_t next) {
    const int16_t wanted = opcode == 0x6D7 ? 1 : 2;
    const int own = PlayerClan() ? PlayerClan()->tribe : 0;
    bool found = false;
    for (const CTribe* t : Tribes()) {
        if (t->id == own || t->members.size() < 2) continue;
        if (t->KingSex() == wanted) found = true;
    }
    ScriptSetBool(!found);
    return next;
}

}  // namespace

void InstallClanLifecycleBuiltins() {
    SetSceneBuiltin(0x6CC, NewClan);
    SetSceneBuiltin(0x6CD, ClanLeaves);
    SetSceneBuiltin(0x6D5, FormFourTribes);
    SetSceneBuiltin(0x6D6, NewTribe);
    SetSceneBuiltin(0x6D7, NoOtherTribeKingOfSex);
    SetSceneBuiltin(0x6D8, NoOtherTribeKingOfSex);
}

}  // namespace wymr
