/*
 * Table-driven tests of ResultState, ActionParams and the ASCII character classes. The first two
 * tests build states from a code and an optional text, with the settings table prepared
 * beforehand, and compare the message, the class tests and the printed form. The third flips the
 * process-wide defaults of ActionParams and then installs the GUI double, since explicit switches
 * count only with a GUI. The last needs no SDK set-up and checks the edges of the character
 * ranges.
 */
#include "sdk/core/bksdk/src/com/brightkeel/sdk/char_class.h"
#include "tests/sdk/socialnetwork/sn_fixture.h"

namespace sntest {
namespace {

using sn::ResultState;

class ResultStates : public SnTest {};

// The rows show the order of choice. A given text beats the code's text, which beats label plus
// code, as in "Error 12". Code 1002 keeps its fixed text whatever the settings hold, and -1 takes
// the no-reply text even when a text for its own code is present.
TEST_F(ResultStates, MessageFromTheCodeTheSettingsAndTheGivenText) {
    // A row with settings false must leave codeText, noReplyText and label null, because setting()
    // writes through the table pointer.
    struct Case {
        const char* name;
        int32_t code;
        const char* message;
        const char* codeText;     // under "QC-E-<code>"
        const char* noReplyText;  // under the no-reply key
        const char* label;        // under the error-label key
        bool settings;            // false: no settings table at all
        const char* want;
    } cases[] = {
        {"success keeps no message", 0, nullptr, "x", "x", "Error", true, "<null>"},
        {"given message wins", 12, "given", "Session lost", nullptr, "Error", true, "given"},
        {"code text from the settings", 12, nullptr, "Session lost", nullptr, "Error", true, "Session lost"},
        {"no code text: label and code", 12, nullptr, nullptr, nullptr, "Error", true, "Error 12"},
        {"no label reads null", 12, nullptr, nullptr, nullptr, nullptr, true, "null 12"},
        {"no settings table", 12, nullptr, nullptr, nullptr, nullptr, false, "null 12"},
        {"not permitted is fixed", 1002, nullptr, "ignored", nullptr, "Error", true, "1002 - ERROR_NOT_PERMITTED"},
        {"not permitted without settings", 1002, nullptr, nullptr, nullptr, nullptr, false,
         "1002 - ERROR_NOT_PERMITTED"},
        {"no reply text", -1, nullptr, "ignored", "No reply", "Error", true, "No reply"},
        {"no reply without its text", -1, nullptr, nullptr, nullptr, "Error", true, "Error -1"},
        {"negative code text key", -2, nullptr, "Failed", nullptr, "Error", true, "Failed"},
        {"cancel has a text like any code", 1001, nullptr, nullptr, nullptr, "E", true, "E 1001"},
    };
    for (const Case& c : cases) {
        // A new table per row keeps the texts of one row from answering the next.
        bk::Strings::settings = c.settings ? new qmt::util::DHashtable(11, 75) : nullptr;
        // The sign stays in the key, so code -2 is stored under "QC-E--2".
        if (c.codeText) setting(("QC-E-" + std::to_string(c.code)).c_str(), c.codeText);
        if (c.noReplyText) setting(utf8(bk::BKLib::noReplyTextKey).c_str(), c.noReplyText);
        if (c.label) setting(utf8(bk::BKLib::errorLabelKey).c_str(), c.label);
        const sn::ResultStatePtr s(new ResultState(c.code, str(c.message)));
        EXPECT_EQ(s->getCode(), c.code) << c.name;
        // A want of "<null>" means there is no message at all, while "null 12" is a real text in
        // which the missing label reads null.
        EXPECT_EQ(utf8(s->getMessage()), c.want) << c.name;
    }
}

TEST_F(ResultStates, ClassTestsTextsAndSetTurningOneStateIntoAnother) {
    struct Case {
        int32_t code;
        bool success, cancelled, notPermitted;
    } cases[] = {{0, true, false, false},      {1001, false, true, false}, {1002, false, false, true},
                 {1003, false, false, false}, {-1, false, false, false},  {12, false, false, false}};
    for (const Case& c : cases) {
        // The fixture's table is still empty here, so no text can come from the settings.
        const sn::ResultStatePtr s(new ResultState(c.code, nullptr));
        EXPECT_EQ(s->isSuccess(), c.success) << c.code;
        EXPECT_EQ(s->isCancelled(), c.cancelled) << c.code;
        EXPECT_EQ(s->isNotPermitted(), c.notPermitted) << c.code;
        // Without settings texts just 1002 has an error text, whereas the debug text below exists
        // for each failing code, cancelling included.
        EXPECT_EQ(static_cast<bool>(s->getErrorText()), c.code == 1002) << c.code << " without settings texts";
        EXPECT_EQ(static_cast<bool>(s->getDebugText()), c.code != 0) << c.code;
    }
    setting(utf8(bk::BKLib::errorLabelKey).c_str(), "Error");
    const sn::ResultStatePtr s(new ResultState(0, nullptr));
    EXPECT_EQ(utf8(s->toString()), "ResultState{ OK! }");
    // One object is reused to show that set() replaces both code and message: success turns into
    // "Error -2", built from the label, and then into the given text with no trace of the old one.
    s->set(-2, nullptr);
    EXPECT_EQ(utf8(s->toString()), "ResultState{ ErrorCode=-2, ErrorMessage=Error -2 }");
    s->set(9, str("bad reply"));
    EXPECT_EQ(utf8(s->toString()), "ResultState{ ErrorCode=9, ErrorMessage=bad reply }");
}

TEST_F(ResultStates, ParamsAreOffWithoutAGuiAndDefaultsCopyTheSwitches) {
    // The defaults are static and outlive a test, so they are set here before use and put back to
    // false at the end.
    sn::ActionParams::setDefaultShowProgress(false);
    sn::ActionParams::setDefaultShowErrorDialog(false);
    EXPECT_FALSE(sn::ActionParams().isShowProgress());
    EXPECT_FALSE(sn::ActionParams().isShowErrorDialog());
    EXPECT_FALSE(sn::ActionParams(true, true).isShowProgress()) << "no GUI";
    EXPECT_FALSE(sn::ActionParams(true, true).isShowErrorDialog()) << "no GUI";
    sn::ActionParams::setDefaultShowProgress(true);
    sn::ActionParams::setDefaultShowErrorDialog(true);
    EXPECT_TRUE(sn::ActionParams().isShowProgress()) << "defaults hold without a GUI";
    EXPECT_TRUE(sn::ActionParams().isShowErrorDialog());
    installGui();
    // Both defaults are true at this point, so the false for the error dialog can come only from
    // the argument.
    const sn::ActionParams p(true, false);
    EXPECT_TRUE(p.isShowProgress());
    EXPECT_FALSE(p.isShowErrorDialog());
    sn::ActionParams::setDefaultShowProgress(false);
    sn::ActionParams::setDefaultShowErrorDialog(false);
}

// Each range is tried at both ends and one step outside, such as 47 and 58 around '0' to '9'.
// Accented and full-width characters must fall in no class.
TEST(CharClass, AsciiRangesOnlyAtTheirEdges) {
    struct Case {
        char16_t c;
        bool digit, upper, lower;
    } cases[] = {{47, false, false, false},       {u'0', true, false, false},     {u'9', true, false, false},
                 {58, false, false, false},       {64, false, false, false},      {u'A', false, true, false},
                 {u'Z', false, true, false},      {91, false, false, false},      {96, false, false, false},
                 {u'a', false, false, true},      {u'z', false, false, true},     {123, false, false, false},
                 {0, false, false, false},        {u'\u00C9', false, false, false}, {u'\u00E9', false, false, false},
                 {u'\uFF10', false, false, false}, {u'\uFF21', false, false, false}, {0xFFFF, false, false, false}};
    for (const Case& c : cases) {
        // The cast makes a failure print the character's number.
        EXPECT_EQ(sn::isAsciiDigit(c.c), c.digit) << static_cast<int>(c.c);
        EXPECT_EQ(sn::isAsciiUpper(c.c), c.upper) << static_cast<int>(c.c);
        EXPECT_EQ(sn::isAsciiLower(c.c), c.lower) << static_cast<int>(c.c);
    }
}

}  // namespace
}  // namespace sntest
