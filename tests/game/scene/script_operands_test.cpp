/*
 * Checks where a script operand such as $40:26 goes when it is loaded or stored. The kind of
 * object held by the variable selects the clan, person or tribe handler, or an answer that needs
 * no handler. A recording handler turns each call into text, so a case can compare the object and
 * attribute that arrived. The variables are filled again for each case because the scripts write
 * to variables.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/scene/interp/script_attributes.h"
#include "tests/game/scene/scene_fixture.h"

using namespace wymr;

namespace scene_test {
namespace {

// Answers every load with kind, object and attribute, and records the last store.
class RecordingAttributes : public CScriptAttributes {
public:
    void LoadClan(int clan, int attribute, CScriptValue& acc) override { Answer("clan", clan, attribute, acc); }
    void LoadPerson(int person, uint16_t sex, int attribute, CScriptValue& acc) override {
        Answer("person", person, attribute, acc);
    }
    void LoadTribe(int tribe, int attribute, CScriptValue& acc) override { Answer("tribe", tribe, attribute, acc); }
    void StoreClan(int clan, int attribute, const CScriptValue& acc) override { Stored("clan", clan, attribute, acc); }
    void StorePerson(int person, int attribute, const CScriptValue& acc) override {
        Stored("person", person, attribute, acc);
    }
    void StoreTribe(int tribe, int attribute, const CScriptValue& acc) override {
        Stored("tribe", tribe, attribute, acc);
    }
    std::string store;

private:
    // The answer spells out the call: clan 3 with attribute 26 becomes "clan 3:26".
    static void Answer(const char* kind, int n, int attribute, CScriptValue& acc) {
        acc.AssignText(std::string(kind) + " " + std::to_string(n) + ":" + std::to_string(attribute));
    }
    // Overwrites the previous record, so a script with several stores shows only the last one.
    void Stored(const char* kind, int n, int attribute, const CScriptValue& acc) {
        store = std::string(kind) + " " + std::to_string(n) + ":" + std::to_string(attribute) + "=" +
                std::to_string(acc.ToInt());
    }
};

class OperandTest : public SceneProgramTest {
protected:
    // The handler is installed globally by address, so the destructor must remove it before the
    // attributes member is destroyed.
    OperandTest() { SetScriptAttributes(&attributes); }
    ~OperandTest() override { SetScriptAttributes(nullptr); }
    void HoldObjects() {
        // The 12 must not show up in the results: $0 is expected to answer as clan 0.
        ScriptVarSetInt(kVarPlayerClanSlot, 12);
        ScriptVars[kVarWorldClan40] = Clan(3);
        ScriptVars[kVarWorldClan41] = Clan(50);  // beyond the clans of the world
        ScriptVars[kVarWorldClan42] = Clans({2, 5, 7});
        ScriptVars[kVarWorldClan43] = CScriptValue(kScriptPersonTag << 16 | 1, 2);  // person 1, carried female
        ScriptVars[kVarWorldClan44] = CScriptValue(kScriptPersonTag << 16 | 255, 2);  // generic person, female
        ScriptVars[kVarWorldClan45] = Ref(kScriptTribeTag, 2);
        ScriptVars[kVarWorldClan46] = Ref(kScriptTreasureTag, 76);
        ScriptVarSetInt(kVarWorldClan47, 4);
    }
    RecordingAttributes attributes;
};

TEST_F(OperandTest, AttributeLoadsGoByWhatTheVariableHolds) {
    struct Case {
        const char* operand;
        std::string loaded;
        uint16_t subjectSex;
    };
    // A set of clans answers attribute 106 with its size, 3, but gives nothing for attribute 9.
    // Clan 50 and the plain number in $47 give nothing either. The generic person in $44 has a
    // word for attribute 102 without reaching the handler, and both that load and attribute 58 set
    // the subject's sex.
    const Case cases[] = {
        {"$0:9", "clan 0:9", 0},          {"$40:26", "clan 3:26", 0},     {"$41:9", "", 0},
        {"$42:106", "3", 0},              {"$42:9", "", 0},               {"$43:93", "person 1:93", 0},
        {"$44:102", "queen", 2},          {"$44:93", "", 0},              {"$43:58", "", 2},
        {"$45:56", "tribe 2:56", 0},      {"$46:3", "Bull Shield", 0},    {"$47:9", "", 0},
    };
    for (const Case& c : cases) {
        HoldObjects();
        // Cleared so that a sex left by the previous case cannot pass as this one's result.
        ScriptSubjectSex = 0;
        Run(std::string("$30 = ") + c.operand + " end");
        CScriptValue loaded = ScriptVars[kVarWorldClan30];
        // A load without a result leaves a false value, which is compared as empty text.
        EXPECT_EQ(loaded.IsTrue() ? loaded.Text() : "", c.loaded) << c.operand;
        EXPECT_EQ(ScriptSubjectSex, c.subjectSex) << c.operand;
    }
}

TEST_F(OperandTest, AttributeStoresGoToClansPersonsAndTribes) {
    // For the set of 2, 5 and 7 the recorded store names clan 2. The generic person, the treasure
    // and clan 50 must not reach a handler.
    const std::pair<const char*, const char*> cases[] = {
        {"$0:9", "clan 0:9=5"},    {"$40:9", "clan 3:9=5"}, {"$42:9", "clan 2:9=5"}, {"$43:93", "person 1:93=5"},
        {"$45:5", "tribe 2:5=5"}, {"$44:93", ""},         {"$46:9", ""},           {"$41:9", ""},
    };
    for (const auto& [operand, stored] : cases) {
        HoldObjects();
        // Without this, an ignored store would show the previous case's record instead of empty
        // text.
        attributes.store.clear();
        Run(std::string(operand) + " = #5 end");
        EXPECT_EQ(attributes.store, stored) << operand;
    }
}

}  // namespace
}  // namespace scene_test
