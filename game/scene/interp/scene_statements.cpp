// Statements that fill the current scene: its picture and short texts, the scene text and the
// saga, the responses and advice records, and the scheduling of later scenes and raids.
#include "game/scene/file/scene_file.h"
#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/interp/scene_text.h"
#include "game/scene/interp/script_attributes.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/scene/current_scene.h"

namespace wymr {

namespace {

constexpr uint16_t kFractionToSacredTime = 0x7FFF, kFractionHalf = 0x8000;
constexpr int kReminderScene = 757;
constexpr int16_t kStatusHeld = 9;

int UnitOfYear() { return ScriptGameDate % 11; }

// Seasons to date units: five two-unit seasons and Sacred Time make a year.
int SeasonUnits(int seasons) { return seasons / 5 * 11 + seasons % 5 * 2; }
// Place in the year, counted from 1, after the delay's odd seasons; whole years do not move it. It
// is not wrapped: 11 is Sacred Time and a larger value lies past it.
int LandingUnit(int seasons) { return UnitOfYear() + 1 + seasons % 5 * 2; }

// A positive delay that reaches or crosses Sacred Time gets one unit more, which keeps the same
// half of a season. From unit 3, four seasons give landing unit 12, so 8 + 1 = 9 units, ending on
// unit 1 of the next year.
int SceneDelay(const CScriptValue& x) {
    const int d = x.ToShort();
    const uint16_t f = x.Fraction();
    // From unit 3 this gives 7; from Sacred Time itself, unit 10, it gives a full year of 11 and
    // not 0.
    if (f == kFractionToSacredTime) return 11 - (UnitOfYear() + 1) % 11;
    if (f == kFractionHalf && d == 0) return 1;
    if (d <= 0) return d;
    const int s = LandingUnit(d);
    return SeasonUnits(d) + (s % 11 == 0 || s > 11 ? 1 : 0);
}

int RaidDelay(const CScriptValue& z) {
    const int d = z.ToShort();
    if (d <= 0) return d;
    const int s = LandingUnit(d);
    // A nonzero fraction moves the raid on to Sacred Time: from unit 3, one season gives landing
    // unit 6, so 2 + 5 = 7 units.
    if (z.Fraction() != 0) return SeasonUnits(d) + (s % 11 != 0 ? 11 - s % 11 : 0);
    return SeasonUnits(d) + (s % 11 == 0 || s > 11 ? 1 : 0);
}

}  // namespace

// Operands must be stepped over even when there is no scene, or they would run as code. Queueing
// and the status change take effect without a scene too.
uint32_t CSceneInterpreter::RunStatement(uint16_t word, uint32_t next) {
    CScene* scene = scene_;
    switch (word) {
    case 0x201:
    case 0x202: {
        // The two scene fields are filled with this same size, so they must hold 32 bytes,
        // terminator included.
        char ignored[32];
        char* into = !scene ? ignored : word == 0x201 ? scene->pictureName : scene->secondShortText;
        ReadStringInto(into, sizeof(ignored), next);
        return next;
    }
    case 0x203: {
        const uint16_t w = ReadWord(next);
        if (scene) scene->picturePlacement = static_cast<int16_t>(w);
        return next;
    }
    case 0x204: {
        const uint16_t w = ReadWord(next);
        // Runs a single word, so an operator after it stays outside the stored value.
        next = Dispatch(w, next);
        if (scene) scene->sceneValue = ScriptAccumulator.ToShort();
        return next;
    }
    case 0x205: {
        const uint16_t w = ReadWord(next);
        if (w == kReminderScene) ScriptAttributes().RestartReminder(ScriptGameDate);
        next = EvalExpression(next);
        // There is no scene to queue, but the delay had to be evaluated to find where the
        // statement ends.
        if (w == 0xFFFF) return next;
        const int delay = SceneDelay(ScriptAccumulator);
        QueueScene(w, static_cast<int16_t>(delay));
        if (delay < 0 && scene) scene->SetState(2);
        return next;
    }
    case 0x206: {
        bool bracketed = false;
        next = EvalFirstArg(next, bracketed);
        // Copied because the evaluations below overwrite the accumulator.
        const CScriptValue x = ScriptAccumulator;
        next = EvalExpression(next);
        const int16_t strength = ScriptAccumulator.ToShort();
        next = EvalFinalArg(next, bracketed);
        // One signed number carries both kinds: tribe 3 becomes -3, clan 3 stays 3, and 0 queues
        // nothing.
        const int target = x.TribeIndex() ? -x.TribeIndex() : x.ClanIndex();
        if (target != 0)
            QueuePendingMission(kMissionRaid, static_cast<int16_t>(RaidDelay(ScriptAccumulator)),
                                static_cast<int16_t>(target), strength);
        return next;
    }
    case 0x207:
        if (int16_t* status = SceneStatus(); status && CurrentSceneNumber >= 1 && CurrentSceneNumber <= SceneCount())
            status[CurrentSceneNumber - 1] = kStatusHeld;
        return next;
    case 0x211:
    case 0x212:
    case 0x213: {
        std::string text;
        ReadString(text, next);
        if (!scene) return next;
        // The low bits choose the destination: 0x211 the scene text, 0x212 the saga, 0x213 both.
        if (word & 1) scene->AppendSceneText(text);
        if (word & 2) scene->AppendToSaga(text);
        return next;
    }
    case 0x250: {
        CAdviceRecord* r = scene ? scene->advice.Append() : nullptr;
        // Skips the eight words and the one word that locates the string.
        if (!r) return next + 9;
        uint16_t a[8];
        for (uint16_t& w : a) w = ReadWord(next);
        r->parameter = static_cast<int32_t>(a[0] | static_cast<uint32_t>(a[1]) << 16);
        r->threshold = a[2];
        r->groupFlag = static_cast<int32_t>(a[3] | static_cast<uint32_t>(a[4]) << 16);
        r->value = static_cast<int16_t>(a[5]);
        r->kind = static_cast<uint8_t>(a[6]);
        r->spare = static_cast<uint8_t>(a[7]);
        ReadString(r->text, next);
        ExpandSceneText(r->text);
        return next;
    }
    case 0x251:
        if (scene) scene->advice.MarkForReset();
        return next;
    case 0x260:
        if (scene) scene->sceneFlag = 1;
        return next;
    default: break;
    }
    if (word >= 0x220 && word <= 0x24F) {
        const int n = word & 0xF;
        CResponse* r = scene ? scene->responses.FindResponse(n) : nullptr;
        // 0x235 switches response 5 off and 0x245 switches it on; one that is not found is not
        // created.
        if (word >= 0x230) {
            if (r) r->active = word >= 0x240;
            return next;
        }
        if (!r && scene) r = scene->responses.Append();
        if (!r) return next + 2;
        r->active = 1;
        r->number = static_cast<uint16_t>(n);
        r->codeIndex = ReadWord(next);
        ReadString(r->text, next);
    }
    return next;
}

}  // namespace wymr
