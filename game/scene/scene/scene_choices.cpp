/*
 * Handles the script opcodes that put a question or a battle to the player. InstallChoiceBuiltins
 * binds each opcode to a handler, which receives the position after its opcode, evaluates any
 * operands through the shared ScriptAccumulator and returns the position to go on at. Handlers
 * that wait for the player fill the current scene, set its state and end in ScriptSuspend; they
 * have no return after it, so that call must not come back. Without a scene the operands are still
 * evaluated, which keeps the script position right.
 */
#include "game/scene/scene/scene_choices.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "game/scene/dice/dice.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/script_loaders.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/value/clan_link.h"
#include "game/scene/vars/script_vars.h"
#include "game/scene/words/world_kinds.h"

namespace wymr {

uint8_t battleRequested = 0;
uint8_t leaderPickRequested = 0;
int16_t battleParameter = 0;
uint8_t hideDeity12 = 0;

namespace {
int16_t Short(int v) { return static_cast<int16_t>(v); }

// The limits are functions rather than values so that the table below can hold them and the clan
// is asked at the moment of the request.
int MaxCows() { return ClanLink().Cows(); }
int MaxGoods() { return ClanLink().Goods(); }
int MaxWeaponthanes() { return ClanLink().Weaponthanes(); }
int MaxRaidParty() { return ClanLink().RaidPartySize(); }
int MaxHundred() { return 100; }

struct Request {
    uint16_t opcode;
    int16_t kind;
    int operands;  // 0 none, 1 the prompt, 2 (prompt, x), 3 (prompt, a, b), 4 (prompt, x, a, b)
    // 0 leaves the scene's minimum as it is, just as a null maximum does for the other limit.
    int16_t minimum;
    int (*maximum)();  // null: the maximum is left as it is
};

// Null for an opcode without a row; ChoiceRequest dereferences the result unchecked.
const Request* FindRequest(uint16_t opcode) {
    static const Request kRequests[] = {
        {0x660, 8, 1, 1, MaxCows},   {0x664, 11, 1, 1, nullptr}, {0x665, 9, 1, 1, MaxGoods},
        {0x666, 16, 1, 1, MaxWeaponthanes}, {0x668, 19, 2, 0, nullptr}, {0x669, 14, 3, 0, nullptr},
        {0x66A, 21, 0, 0, nullptr},  {0x66B, 10, 2, 1, nullptr}, {0x66C, 23, 1, 1, MaxRaidParty},
        {0x670, 20, 1, 1, nullptr},  {0x671, 12, 1, 1, nullptr}, {0x672, 13, 1, 1, nullptr},
        {0x673, 15, 1, 1, nullptr},  {0x674, 17, 1, 0, nullptr}, {0xA01, 18, 0, 0, nullptr},
        {0x661, 1, 2, 0, nullptr},   {0x662, 2, 4, 0, nullptr},  {0x66F, 3, 2, 0, nullptr},
        {0x663, 4, 2, 0, nullptr},   {0x667, 5, 2, 0, nullptr},  {0x66D, 6, 1, 0, nullptr},
        {0x66E, 7, 1, 1, MaxHundred},
    };
    for (const Request& r : kRequests)
        if (r.opcode == opcode) return &r;
    return nullptr;
}

// Ids come out ascending. ScriptTreasureOwned may be unset; the loop then ends at once and the
// list is empty.
std::vector<int16_t> OwnedTreasureKinds() {
    std::vector<int16_t> kinds;
    for (int k = 1; k <= 133 && ScriptTreasureOwned; ++k)
        if (ScriptTreasureOwned(k)) kinds.push_back(static_cast<int16_t>(k));
    return kinds;
}

// Bit d of the mask stands for deity d and bit 0 is skipped, so a mask of 0xA gives ids 1 and 3.
std::vector<int16_t> DeityListIds() {
    std::vector<int16_t> ids;
    const uint32_t mask = ClanLink().DeityListMask();
    for (int d = 1; d <= 20; ++d)
        if ((mask & (1u << d)) && !(d == kDeityChaos && hideDeity12)) ids.push_back(static_cast<int16_t>(d));
    return ids;
}

uint32_t ChoiceRequest(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    const Request& r = *FindRequest(opcode);
    // A person choice waits until the text before it has been shown; then the statement,
    // an assignment of the choice included, runs again whole.
    if (opcode == 0x667 && interp.Scene() && CScene::ResponseText()[0] != 0) {
        // The opcode sits one word before next. With next = 41 the rerun starts at 40, or at 39
        // when word 39 is 0x800. The next >= 2 test keeps a wrapped unsigned position from being
        // read.
        uint32_t at = next - 1, before = next - 2;
        if (next >= 2 && interp.ReadWord(before) == 0x800) at = next - 2;
        interp.Scene()->SetState(10);
        interp.ClearPendingOperator();
        ScriptSuspend(static_cast<uint16_t>(at));
    }
    std::string prompt;
    CScriptValue second, third, fourth;
    bool bracketed = false;
    if (r.operands == 1) {
        next = interp.EvalExpression(next);
        prompt = ScriptAccumulator.Text();
    } else if (r.operands >= 2) {
        next = interp.EvalFirstArg(next, bracketed);
        // Copied now, because the next operand overwrites the accumulator.
        prompt = ScriptAccumulator.Text();
        CScriptValue* const args[] = {&second, &third, &fourth};
        // Middle operands fill second and third; the last one goes to args[operands - 2]. With 2
        // operands the loop does not run and the last is second; with 4 it runs twice and the last
        // is fourth.
        for (int k = 0; k + 2 < r.operands; ++k) {
            next = interp.EvalExpression(next);
            *args[k] = ScriptAccumulator;
        }
        next = interp.EvalFinalArg(next, bracketed);
        *args[r.operands - 2] = ScriptAccumulator;
    }
    CScene* scene = interp.Scene();
    if (!scene) return next;
    if (r.operands) scene->choicePrompt = prompt;
    scene->choiceKind = r.kind;
    if (r.minimum) scene->choiceMinimum = r.minimum;
    if (r.maximum) scene->choiceMaximum = Short(r.maximum());
    switch (opcode) {
    case 0x668: scene->choiceText2 = second.Text(); break;
    case 0x669:
        scene->choiceMinimum = second.ToShort();
        scene->choiceMaximum = third.ToShort();
        break;
    case 0x66B:
        // An operand of 4 keeps kind 10 and the thralls variable; any other value zeroes that
        // variable and picks kind 24 for -1390, else 22.
        if (second.ToInt() != 4) {
            ScriptVarSetInt(kVarOfferedThralls, 0);
            scene->choiceKind = second.ToInt() == -1390 ? 24 : 22;
        }
        break;
    case 0x671: ScriptVarSetInt(kVarOfferedFood, 0); break;
    case 0x661:
    case 0x662: scene->SetChoiceList(second.ClanIdsByName()); break;
    case 0x66F: scene->SetChoiceList(second.TribeIdsByName()); break;
    case 0x667: scene->SetChoiceList(second.PersonIdsByName()); break;
    case 0x663:
        // Set before the list is built, since DeityListIds reads it.
        hideDeity12 = !second.EqualsInt(4096);
        scene->SetChoiceList(DeityListIds());
        break;
    case 0x66D:
    case 0x66E: scene->SetChoiceList(OwnedTreasureKinds()); break;
    default: break;
    }
    // Must follow SetChoiceList: the maximum is capped by the list just stored, so a script
    // maximum of 5 with 3 clans becomes 3.
    if (opcode == 0x662) {
        scene->choiceMinimum = third.ToShort();
        scene->choiceMaximum = static_cast<int16_t>(
            std::min<int>(fourth.ToShort(), static_cast<int>(scene->choiceList.size())));
    }
    scene->SetState(4);
    ScriptSuspend(static_cast<uint16_t>(next));
}

// A battle: (x target, y). 0x617 also takes a tribe and a parameter. Without a scene to
// suspend, the operands are only evaluated.
uint32_t BattleRequest(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    bool bracketed = false;
    next = interp.EvalFirstArg(next, bracketed);
    const CScriptValue x = ScriptAccumulator;
    next = interp.EvalFinalArg(next, bracketed);
    const CScriptValue y = ScriptAccumulator;
    CScene* scene = interp.Scene();
    if (!scene) return next;
    if (opcode == 0x617) {
        // A tribe is stored as its negated index, so tribe 3 becomes -3; any other value goes in
        // unchanged.
        if (x.TribeIndex())
            ScriptVarSetInt(kVarOpponent, -x.TribeIndex());
        else
            ScriptVars[kVarOpponent] = x;
        battleParameter = y.ToShort();
        ScriptVars[kVarBattleObjective] = y;
    } else {
        ScriptVars[kVarOpponent] = x;
        // A second operand equal to a default value is replaced by objective 1.
        if (y == CScriptValue())
            ScriptVarSetInt(kVarBattleObjective, 1);
        else
            ScriptVars[kVarBattleObjective] = y;
    }
    battleRequested = 1;
    scene->SetState(opcode == 0x617 ? 6 : 5);
    ScriptSuspend(static_cast<uint16_t>(next));
}

uint32_t ChoiceParameter(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    if (CScene* scene = interp.Scene()) scene->choiceParameter = static_cast<uint16_t>(ScriptAccumulator.ToShort());
    return next;
}

// The leader pick for a job: the candidates go to the story screen.
uint32_t LeaderPick(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    // Stored first, because the candidate query below reads the job back from this variable; it is
    // written even without a scene.
    ScriptVars[kVarLeaderPickJob] = ScriptAccumulator;
    ScriptVarSetInt(kVarRecentMythwalkSeason, 0);
    CScene* scene = interp.Scene();
    if (!scene) return next;
    leaderPickRequested = 1;
    CScriptValue candidates;
    ClanLink().ChooseLeaderCandidates(ScriptVarGetInt(kVarLeaderPickJob), candidates);
    ScriptAccumulator = candidates;
    scene->SetChoiceList(candidates.PersonIdsByName());
    scene->SetState(7);
    ScriptSuspend(static_cast<uint16_t>(next));
}

// Changes the scene state without suspending, so the script goes on at the returned position;
// without a scene nobody is reserved.
uint32_t ReserveForMap(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    if (CScene* scene = interp.Scene()) {
        ClanLink().ReservePerson(static_cast<int16_t>(ScriptAccumulator.PersonIndex()));
        scene->SetState(9);
    }
    return next;
}

uint32_t ShortTextScene052(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    if (CScene* scene = interp.Scene()) {
        // Nine bytes: eight characters and the terminating zero. The name must be in place before
        // the story screen is told.
        std::memcpy(scene->secondShortText, "scene052", 9);
        TellStoryScreen(12);
    }
    return next;
}

uint32_t ResetChoiceRequest(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    if (CScene* scene = interp.Scene()) scene->ResetChoice();
    return next;
}

uint32_t ThreatTotal(CSceneInterpreter&, uint16_t, uint32_t next) {
    ScriptSetInt(ScriptThreatTotal());
    return next;
}

uint32_t ResponsesState(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    if (CScene* scene = interp.Scene()) scene->SetStateQuietly(3);
    return next;
}
}  // namespace

void InstallChoiceBuiltins() {
    // All of these share one handler, which looks its opcode up in kRequests; a new opcode needs
    // an entry in both places.
    for (uint16_t op : {0x661, 0x662, 0x663, 0x667, 0x66D, 0x66E, 0x66F, 0x660, 0x664, 0x665, 0x666, 0x668, 0x669, 0x66A,
                        0x66B, 0x66C, 0x670, 0x671, 0x672, 0x673, 0x674, 0xA01})
        SetSceneBuiltin(op, ChoiceRequest);
    SetSceneBuiltin(0x617, BattleRequest);
    SetSceneBuiltin(0x619, BattleRequest);
    SetSceneBuiltin(0x728, ChoiceParameter);
    SetSceneBuiltin(0xA02, ResponsesState);
    SetSceneBuiltin(0x618, LeaderPick);
    SetSceneBuiltin(0x73D, ReserveForMap);
    SetSceneBuiltin(0x208, ShortTextScene052);
    SetSceneBuiltin(0xA00, ResetChoiceRequest);
    SetSceneBuiltin(0x616, ThreatTotal);
}

}  // namespace wymr
