#include "game/scene/scene/scene_choices.h"

#include <algorithm>
#include <string>

#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/scene/current_scene.h"
#include "game/scene/vars/script_vars.h"

uint8_t battleRequested = 0;
int16_t battleParameter = 0;

namespace {
CChoiceHooks g_hooks;

int Hook(int (*fn)()) { return fn ? fn() : 0; }
int16_t Short(int v) { return static_cast<int16_t>(v); }

struct Request {
    uint16_t opcode;
    int16_t kind;
    int operands;  // 0 none, 1 the prompt, 2 (prompt, x), 3 (prompt, a, b), 4 (prompt, x, a, b)
    int16_t minimum;
    int (*const* maximum)();  // a hook giving the maximum, or null
};

const Request* FindRequest(uint16_t opcode) {
    static const Request kRequests[] = {
        {0x660, 8, 1, 1, &g_hooks.cows},     {0x664, 11, 1, 1, nullptr}, {0x665, 9, 1, 1, &g_hooks.goods},
        {0x666, 16, 1, 1, &g_hooks.weaponthanes}, {0x668, 19, 2, 0, nullptr}, {0x669, 14, 3, 0, nullptr},
        {0x66A, 21, 0, 0, nullptr},          {0x66B, 10, 2, 1, nullptr}, {0x66C, 23, 1, 1, &g_hooks.raidPartySize},
        {0x670, 20, 1, 1, nullptr},          {0x671, 12, 1, 1, nullptr}, {0x672, 13, 1, 1, nullptr},
        {0x673, 15, 1, 1, nullptr},          {0x674, 17, 1, 0, nullptr}, {0xA01, 18, 0, 0, nullptr},
        {0x661, 1, 2, 0, nullptr},           {0x662, 2, 4, 0, nullptr},  {0x66F, 3, 2, 0, nullptr},
    };
    for (const Request& r : kRequests)
        if (r.opcode == opcode) return &r;
    return nullptr;
}

uint32_t ChoiceRequest(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    const Request& r = *FindRequest(opcode);
    std::string prompt;
    CScriptValue second, third, fourth;
    bool bracketed = false;
    if (r.operands == 1) {
        next = interp.EvalExpression(next);
        prompt = ScriptAccumulator.Text();
    } else if (r.operands >= 2) {
        next = interp.EvalFirstArg(next, bracketed);
        prompt = ScriptAccumulator.Text();
        CScriptValue* const args[] = {&second, &third, &fourth};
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
    if (r.maximum) scene->choiceMaximum = Short(Hook(*r.maximum));
    switch (opcode) {
    case 0x668: scene->choiceText2 = second.Text(); break;
    case 0x669:
        scene->choiceMinimum = second.ToShort();
        scene->choiceMaximum = third.ToShort();
        break;
    case 0x66B:
        if (second.ToInt() != 4) {
            ScriptVarSetInt(90, 0);
            scene->choiceKind = second.ToInt() == -1390 ? 24 : 22;
        }
        break;
    case 0x671: ScriptVarSetInt(127, 0); break;
    case 0x661:
    case 0x662: scene->SetChoiceList(second.ClanIdsByName()); break;
    case 0x66F: scene->SetChoiceList(second.TribeIdsByName()); break;
    default: break;
    }
    if (opcode == 0x662) {
        scene->choiceMinimum = third.ToShort();
        scene->choiceMaximum = static_cast<int16_t>(
            std::min<int>(fourth.ToShort(), static_cast<int>(scene->choiceList.size())));
    }
    scene->SetState(4);
    ScriptSuspend(static_cast<uint16_t>(next));
}

// A battle: (x target, y). 0x617 also takes a tribe and a parameter.
uint32_t BattleRequest(CSceneInterpreter& interp, uint16_t opcode, uint32_t next) {
    bool bracketed = false;
    next = interp.EvalFirstArg(next, bracketed);
    const CScriptValue x = ScriptAccumulator;
    next = interp.EvalFinalArg(next, bracketed);
    const CScriptValue y = ScriptAccumulator;
    if (opcode == 0x617) {
        if (x.TribeIndex())
            ScriptVarSetInt(33, -x.TribeIndex());
        else
            ScriptVars[33] = x;
        battleParameter = y.ToShort();
        ScriptVars[96] = y;
    } else {
        ScriptVars[33] = x;
        if (y.ToInt() == 0 && !y.HasText())
            ScriptVarSetInt(96, 1);
        else
            ScriptVars[96] = y;
    }
    battleRequested = 1;
    CScene* scene = interp.Scene();
    if (!scene) return next;
    scene->SetState(opcode == 0x617 ? 6 : 5);
    ScriptSuspend(static_cast<uint16_t>(next));
}

uint32_t ChoiceParameter(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    next = interp.EvalExpression(next);
    if (CScene* scene = interp.Scene()) scene->choiceParameter = static_cast<uint16_t>(ScriptAccumulator.ToShort());
    return next;
}

uint32_t ResponsesState(CSceneInterpreter& interp, uint16_t, uint32_t next) {
    if (CScene* scene = interp.Scene()) scene->SetStateQuietly(3);
    return next;
}
}  // namespace

void SetChoiceHooks(const CChoiceHooks& hooks) { g_hooks = hooks; }

void InstallChoiceBuiltins() {
    for (uint16_t op : {0x661, 0x662, 0x66F, 0x660, 0x664, 0x665, 0x666, 0x668, 0x669, 0x66A, 0x66B, 0x66C, 0x670, 0x671, 0x672, 0x673,
                        0x674, 0xA01})
        SetSceneBuiltin(op, ChoiceRequest);
    SetSceneBuiltin(0x617, BattleRequest);
    SetSceneBuiltin(0x619, BattleRequest);
    SetSceneBuiltin(0x728, ChoiceParameter);
    SetSceneBuiltin(0xA02, ResponsesState);
}
