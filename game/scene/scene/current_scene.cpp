/*
 * Drives a story scene from its first code word to its close, running the interpreter in stretches
 * between the player's answers. StartScene loads and runs the code, ChooseResponse and Continue
 * carry it on, and FinishScene settles what is left, measuring against the magic noted at the
 * start. After each answer AfterRun looks at the state the code left behind and decides what the
 * screen hears. The texts, the current scene and the screen are shared by all CScene objects,
 * while responses and advice belong to each one.
 */
#include "game/scene/scene/current_scene.h"

#include "engine/core/crt/crt.h"
#include "game/scene/dice/dice.h"
#include "game/scene/file/scene_file.h"
#include "game/scene/pending/pending_queue.h"
#include "game/scene/saga/saga_log.h"
#include "game/scene/vars/script_vars.h"

namespace wymr {

namespace {

// Not owned: the destructor of the scene it points to sets it back to null.
CScene* g_current = nullptr;
CStoryScreen* g_screen = nullptr;
std::string g_sceneText, g_outcomeText;

void AppendWithSpace(std::string& to, const std::string& text) {
    // A zero byte at the end would cut the text short for readers of c_str(), so it goes before
    // more is added.
    if (!to.empty() && to.back() == '\0') to.pop_back();
    if (!to.empty() && to.back() != '\n') to += ' ';
    to += text;
}

}  // namespace

int32_t CurrentSceneNumber = 0;
CScene* CurrentScene() { return g_current; }
void SetStoryScreen(CStoryScreen* screen) { g_screen = screen; }
CStoryScreen* StoryScreen() { return g_screen; }
void TellStoryScreen(uint32_t state) {
    if (g_screen) g_screen->newChoice(state);
}

void CScene::SetState(uint32_t state) {
    // Stored before the call, so a screen that asks for State() in newChoice gets the new value.
    state_ = state;
    if (g_screen) g_screen->newChoice(state);
}

void CResponseList::Reset() {
    activeCount_ = 0;
    count_ = 0;
    for (CResponse& r : records_) r = CResponse{};
}

CResponse* CResponseList::FindResponse(int number) {
    if (number == 0) return nullptr;
    for (int k = 0; k < count_; ++k)
        if (records_[k].number == number) return &records_[k];
    return nullptr;
}

// The record counts from this moment, so the caller must fill it in. It is already blank, because
// Reset clears every slot.
CResponse* CResponseList::Append() { return count_ < kCapacity ? &records_[count_++] : nullptr; }

// Counted afresh on each call, since the active flags are changed directly in the records.
int CResponseList::ActiveCount() {
    activeCount_ = 0;
    for (int k = 0; k < count_; ++k) activeCount_ += records_[k].active ? 1 : 0;
    return activeCount_;
}

// Only active records lower k: with flags 1, 0, 1 a k of 2 finds the third record. A k of 0 or
// less finds none.
CResponse* CResponseList::NthActiveResponse(int k) {
    for (int n = 0; n < count_; ++n)
        if (records_[n].active && --k == 0) return &records_[n];
    return nullptr;
}

// The reverse of NthActiveResponse: the 1-based place among the active records, or 0 when the
// response is unknown or inactive.
int CResponseList::ActiveOrdinalOf(int number) {
    const CResponse* r = FindResponse(number);
    if (!r || !r->active) return 0;
    int ordinal = 0;
    for (int n = 0; n < count_; ++n) {
        ordinal += records_[n].active ? 1 : 0;
        if (&records_[n] == r) return ordinal;
    }
    return 0;
}

void CAdviceTable::Reset() {
    clearBeforeNextAdd_ = 0;
    count_ = 0;
    for (CAdviceRecord& r : records_) r = CAdviceRecord{};
}

CAdviceRecord* CAdviceTable::Append() {
    // Clearing waits until a new record arrives, so after a choice the old advice stays readable
    // if the code adds none.
    if (clearBeforeNextAdd_) Reset();
    return count_ < kCapacity ? &records_[count_++] : nullptr;
}

CScene::CScene() : code_(new uint16_t[kSceneCodeWords]()) {
    responses.Reset();
    advice.Reset();
    interpreter_.SetCode(code_.get(), kSceneCodeWords);
    interpreter_.SetScene(this);
    if (!g_current) g_current = this;
}

CScene::~CScene() {
    if (g_current == this) g_current = nullptr;
}

void CScene::AppendSceneText(const std::string& text) {
    if (outputBits_ & 2) AppendWithSpace(g_sceneText, text);
    if (outputBits_ & 1) AppendWithSpace(g_outcomeText, text);
}

void CScene::AppendToSaga(const std::string& text) { SagaAppend(ScriptGameDate / 11, text); }

const char* CScene::SceneText() { return g_sceneText.empty() ? "No Scene Text" : g_sceneText.c_str(); }
const char* CScene::ResponseText() { return g_outcomeText.c_str(); }
void CScene::ClearResponseText() { g_outcomeText.clear(); }

void CScene::ClearTexts() {
    g_sceneText.clear();
    g_outcomeText.clear();
}

// The interpreter throws a uint16_t to leave a run early, which is no error. Exceptions of other
// types pass on to the caller.
void CScene::RunFrom(uint16_t start) {
    try {
        interpreter_.Run(start, 0);
    } catch (uint16_t) {
        // suspended or jumped: the interpreter keeps its frames
    }
    ReportFailure();
}

void CScene::ResumeFrames() {
    try {
        interpreter_.Resume();
    } catch (uint16_t) {
    }
    ReportFailure();
}

void CScene::ReportFailure() {
    if (interpreter_.Failed()) zu::printf("%s\n", interpreter_.Error().c_str());
}

void CScene::StartScene(int32_t n) {
    // Both keep flags, this one and the one for the scene text, work once: they are cleared here
    // and must be set again for the next scene.
    if (ScriptVarGetInt(kVarKeepSagaEntryOpen) != 0)
        ScriptVarSetBool(kVarKeepSagaEntryOpen, false);
    else
        SagaCloseEntry();
    sceneNumber = n;
    secondShortText[0] = 0;
    sceneFlag = 0;
    outputBits_ = 2;
    state_ = 0;
    responseChosen = 0;
    responses.Reset();
    advice.Reset();
    if (ScriptVarGetInt(kVarKeepSceneText) != 0)
        ScriptVarSetBool(kVarKeepSceneText, false);
    else
        g_sceneText.clear();
    interpreter_.SetScene(this);
    interpreter_.SetCode(code_.get(), kSceneCodeWords);
    interpreter_.ResetForScene();
    CurrentSceneNumber = n;
    // Numbers from code words and saves index the per-scene arrays only inside the file.
    if (n < 1 || n > SceneCount() || ReadSceneCode(n, code_.get()) < 0) return;
    // Written before the run, so a status stored during the run is not overwritten.
    SceneStatus()[n - 1] = kStatusQueued;
    RunFrom(0);
    // Must follow the run, which is what fills the advice table.
    ComposeAdvisorAnswers();
    ++ScenePlayCounts()[n - 1];
    // Moved over only after the opening run, so the bonus serves the step that the player's answer
    // starts.
    if (const int32_t v = ScriptVarGetInt(kVarReturnRollBonus)) {
        ScriptVarSetInt(kVarRollBonusThisStep, v);
        ScriptVarSetInt(kVarReturnRollBonus, 0);
    }
    // Magic spent in the opening run is already gone from this figure, so FinishScene does not
    // count it as lost.
    magicAtStart = static_cast<int16_t>(ClanLink().Magic());
}

void CScene::FinishScene() {
    CurrentSceneNumber = 0;
    ScriptVarSetInt(kVarSoleAdvisor, 0);
    ScriptVarSetBool(kVarClearedAfterScene, false);
    const int fall = magicAtStart - ClanLink().Magic();
    // The hook may be unset, so it is tested before the call. A fall from 9 to 6 rolls a die of 3,
    // and a scene 371 already pending is not queued twice.
    if (ScriptTreasureOwned && ScriptTreasureOwned(103) && fall > 0 && !IsScenePending(371)) {
        ScriptVarSetInt(kVarSceneMagicLostRoll, RollDie(fall));
        QueueScene(371, 1);
    }
}

const char* CScene::ChoicePrompt() { return choicePrompt.c_str(); }

void CScene::AfterRun() {
    if (state_ == 3) {
        // The answers are composed before the screen is told, so that it finds them up to date.
        ComposeAdvisorAnswers();
        if (g_screen) g_screen->newChoice(3);
    } else if (state_ == 2) {
        const CPendingScene* due = nullptr;
        // FindDueEntry fills in due, so the pointer can be tested only after the call.
        if (FindDueEntry(due) < 0 && due && (due->kind == kSceneKindOrdinary || due->kind == kSceneKindMythJourney) && g_screen) g_screen->newChoice(2);
    } else if (state_ == 0) {
        // The code ran to its end: state 1 says there is outcome text to show, state 0 that there
        // is none. The roll bonus ends with the step.
        if (g_outcomeText.empty())
            SetState(0);
        else
            SetState(1);
        ScriptVarSetInt(kVarRollBonusThisStep, 0);
    }
}

void CScene::ChooseResponse(int k) {
    outputBits_ = 1;
    g_outcomeText.clear();
    state_ = 0;
    responseChosen = 1;
    advice.MarkForReset();
    if (CResponse* r = responses.NthActiveResponse(k)) {
        // Switched off before the run, so it cannot be chosen twice unless the code offers it
        // again. The record is not used after the run, which may reset the list.
        r->active = 0;
        RunFrom(r->codeIndex);
    }
    const uint32_t s = state_;
    // Frames still waiting go on at once, except in the listed states, where they are left for a
    // later Continue.
    if (interpreter_.Depth() > 0 && s != 4 && s != 5 && s != 6 && s != 7 && s != 10) {
        ResumeFrames();
    }
    AfterRun();
}

void CScene::Continue() {
    // In state 2 with no active response nothing is resumed; AfterRun just looks at the queue
    // again.
    if (state_ != 2 || responses.ActiveCount() > 0) {
        outputBits_ = 1;
        g_outcomeText.clear();
        state_ = 0;
        ResumeFrames();
    }
    AfterRun();
}

int CScene::ResetChoice() {
    responses.Reset();
    if (!responseChosen) return 0;
    g_sceneText.clear();
    // Both bits set: text written from here on goes into the new scene text and the outcome text
    // alike.
    outputBits_ = 3;
    return 3;
}

std::string CScene::ActiveResponseText(int k) {
    const CResponse* r = responses.NthActiveResponse(k);
    if (!r) return "Internal Error -- Active response not found";
    if (r->text.empty()) return "Internal Error -- Active response had 0 length";
    return r->text;
}

}  // namespace wymr
