// The story scene being shown: what its code has set (picture, short texts, the responses on
// offer, the advice records) and the scene and outcome texts it writes. The first CScene
// constructed becomes the global current scene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/scene/interp/scene_interpreter.h"
#include "game/scene/scene/scene_choices.h"
#include "game/scene/value/clan_link.h"

namespace wymr {

struct CResponse {
    uint16_t codeIndex = 0xFFFF;  // where the response's code begins
    uint8_t active = 0;
    std::string text;
    uint16_t number = 0;  // 0..15, as the scene code names it
};

class CResponseList {
public:
    static constexpr int kCapacity = 21;
    void Reset();
    // The record with this number; number 0 finds nothing.
    CResponse* FindResponse(int number);
    // The record for a new number, or null when the list is full.
    CResponse* Append();
    int ActiveCount();
    CResponse* NthActiveResponse(int k);
    int ActiveOrdinalOf(int number);
    int16_t Count() const { return count_; }

private:
    uint16_t activeCount_ = 0;
    int16_t count_ = 0;
    CResponse records_[kCapacity];
};

struct CAdviceRecord {
    uint8_t kind = 0;  // 'S', 'R', 'T', 'P', 'H', 'K', 'C', 'E', '*'; 0 ends the table
    int32_t parameter = 0;
    uint16_t threshold = 0;
    int32_t groupFlag = 0;
    uint8_t spare = 0;
    std::string text;  // empty: the text of the record before
    int16_t value = 0;  // recommended response numbers as decimal digits
};

class CAdviceTable {
public:
    static constexpr int kCapacity = 40;
    void Reset();
    // The next record, or null when the table is full; a table marked for reset is reset first.
    CAdviceRecord* Append();
    void MarkForReset() { clearBeforeNextAdd_ = 1; }
    int16_t Count() const { return count_; }
    const CAdviceRecord& Record(int n) const { return records_[n]; }
    CAdviceRecord& Record(int n) { return records_[n]; }

private:
    CAdviceRecord records_[kCapacity];
    uint8_t clearBeforeNextAdd_ = 0;
    int16_t count_ = 0;
};

// The screen that shows the story: told each time the scene's state changes.
class CStoryScreen {
public:
    virtual ~CStoryScreen() = default;
    virtual void newChoice(uint32_t state) = 0;
    // Takes its scene up again without an answer (back from a battle the scene started).
    virtual void continueWithoutAnswer() {}
};
// The screen that the scenes report to (null: nobody is told).
void SetStoryScreen(CStoryScreen* screen);
CStoryScreen* StoryScreen();
// Tells the screen without changing any scene's state.
void TellStoryScreen(uint32_t state);

class CScene {
public:
    CScene();
    ~CScene();
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    CSceneInterpreter& Interpreter() { return interpreter_; }
    uint16_t* Code() { return code_.get(); }

    // Appends to the scene text (output bit 1) and the outcome text (bit 0), with a space
    // between unless the text so far is empty or ends a line.
    void AppendSceneText(const std::string& text);
    // A saga entry under the current year.
    void AppendToSaga(const std::string& text);
    // Runs scene n from its first word; a number the scene file does not hold runs nothing.
    void StartScene(int32_t n);
    // The player chose the k-th active response (1-based).
    void ChooseResponse(int k);
    // The screen asks the scene to go on after a pause.
    void Continue();
    // Resets the responses; after a choice also empties the scene text and returns 3.
    int ResetChoice();
    // The story screen closed.
    void FinishScene();
    // What each ring seat says about the decision.
    void ComposeAdvisorAnswers();
    // Seat k = 1..7's line ("" when it has none).
    const char* AdvisorAnswerText(int k);
    // Bit (ordinal - 1) for each active response that seat k's line recommends.
    uint32_t AdvisorResponseMask(int k);
    // The screen's answer to the choice, into the accumulator.
    void ApplyChoiceAnswer(int a);
    // The items at the 1-based positions picked on the screen, into the accumulator.
    void SetAccumulatorFromSelection(const std::vector<int>& positions);
    // Sends the mission the script variables describe.
    void StartMission(int32_t kind);
    const char* ChoicePrompt();
    // The k-th active response's text, or a message standing in for a missing one.
    std::string ActiveResponseText(int k);
    // The new state, and the story screen told of it.
    void SetState(uint32_t state);
    // Without telling the screen.
    void SetStateQuietly(uint32_t state) { state_ = state; }
    void SetChoiceList(const std::vector<int16_t>& ids) { choiceList = ids; }
    // The kind of choice the screen shows; 22 reads as 12.
    int16_t ChoiceKind() const { return choiceKind == kChoicePaidCattleGoods ? int16_t{kChoiceCattleGoods} : choiceKind; }
    uint32_t State() const { return state_; }
    void SetOutputBits(int16_t bits) { outputBits_ = bits; }

    // "No Scene Text" while empty; the outcome text "" while empty.
    static const char* SceneText();
    static const char* ResponseText();
    // The screens show the outcome text as the current choice prompt, and empty it when they
    // move on to the next scene.
    static void ClearResponseText();
    static void ClearTexts();

    char pictureName[32] = {};
    char secondShortText[32] = {};
    int16_t picturePlacement = 0;
    uint8_t sceneFlag = 0;
    int16_t sceneValue = 0;
    CResponseList responses;
    CAdviceTable advice;
    int32_t sceneNumber = 0;

    std::string choicePrompt;
    std::string choiceText2;
    std::vector<int16_t> choiceList;
    int16_t choiceMinimum = 0;
    int16_t choiceMaximum = 0;
    int16_t choiceKind = 0;
    uint16_t choiceParameter = 0;

    uint8_t responseChosen = 0;
    int16_t magicAtStart = 0;

    std::string advisorTexts[7];
    uint8_t advicePresent = 0;
    CAdvisor ringPersons[7];
    uint8_t answered[7] = {};
    uint8_t skillAdvised[7] = {};
    uint8_t adviceUsed[CAdviceTable::kCapacity] = {};
    int16_t seatValuesA[7] = {};
    int16_t seatValues[7] = {};

private:
    int AdviceLength() const;
    void AssignAdvice(int r, int seat);
    bool SeatOpen(int seat) const { return !answered[seat]; }
    void SkillRound(int bonus, bool strict);
    void HandOutRest(int bonus, bool firstPass);
    void RunFrom(uint16_t start);
    void ResumeFrames();
    // A run that ended in error says why in the debug output.
    void ReportFailure();
    void AfterRun();
    uint32_t state_ = 0;
    int16_t outputBits_ = 2;
    CSceneInterpreter interpreter_;
    std::unique_ptr<uint16_t[]> code_;
};

// The one character whose advice records are marked 'P': content of the game world.
extern std::string AdviceNamedAdvisor;

// The global current scene (null before the first CScene) and the number of the scene it runs.
CScene* CurrentScene();
extern int32_t CurrentSceneNumber;

}  // namespace wymr
