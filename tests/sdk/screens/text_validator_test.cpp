// The common text validator's kinds: required texts, each kind's rule in its order, the
// length errors resolved from the settings with their limit, and an unknown kind.
#include "framework/ostrel/src/common/lang/exception.h"
#include "sdk/screens/text_validator.h"
#include "tests/sdk/screens/screens_fixture.h"

namespace qmt::test {
namespace {

using sg::CommonTextValidator;

// Each check goes through Answer(), which builds a validator for one kind and turns its reply into
// a string. The two length texts are the test's own, so the limit put in for [m] can be seen in
// the answer.
class TextValidatorTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        Start();
        // [m] appears twice on purpose: both places must receive the limit.
        Put("QC-T-33", "At least [m] characters, [m] or more.");
        Put("QC-T-34", "At most [m] characters.");
    }
    static void Put(const char* key, const char* text) {
        com::brightkeel::sdk::Strings::settings->put(lang::DObjectPtr(Str(key)), lang::DObjectPtr(Str(text)));
    }
    // "<null>" for a valid text.
    static std::string Answer(int32_t kind, bool required, const lang::DStringPtr& text) {
        // A null reply means the text is valid. It is mapped to "<null>" so that it cannot be
        // confused with an empty error text.
        const lang::DStringPtr r = CommonTextValidator::create(kind, required)->validate(text);
        return r ? Narrow(r) : "<null>";
    }
};

// The rows also fix the order of the rules. ".ab" in kind 3 is too short and starts with a dot,
// and the length is reported. Kind 2 asks for both '@' and '.' in any order, so ".@" passes. An
// empty text is settled before the kind is looked at, so kind 9 accepts it when it is not
// required.
TEST_F(TextValidatorTest, EachKindAnswersByItsRules) {
    // Lengths chosen around the limits: 50 letters pass in kind 4 and 51 fail, and 25 is one above
    // the 24 allowed in kind 3.
    const std::string letters50(50, 'a'), letters51(51, 'a'), login25(25, 'b');
    const struct {
        int32_t kind;
        bool required;
        std::string text;
        const char* answer;
    } cases[] = {
        {4, false, "", "<null>"},
        {4, false, "abc", "At least 4 characters, 4 or more."},
        {4, false, "abcd", "<null>"},
        {4, false, letters50, "<null>"},
        {4, false, letters51, "At most 50 characters."},
        {4, false, "ab cd", "QC-T-36"},
        {4, false, "a#.@_Z9", "<null>"},
        {4, true, "", "QC-T-29"},
        {3, true, "", "QC-T-29"},
        {3, true, ".abcd", "QC-T-35"},
        {3, true, "abcd.", "QC-T-35"},
        {3, true, "ab.cd", "<null>"},
        {3, true, "abc-d", "QC-T-36"},
        {3, true, login25, "At most 24 characters."},
        {3, true, ".ab", "At least 4 characters, 4 or more."},
        {3, false, "a@bc", "QC-T-36"},
        {1, false, "+123", "<null>"},
        {1, false, "12+3", "QC-T-31"},
        {1, false, "1+23", "QC-T-31"},  // '+' only at position 0
        {1, false, "+", "<null>"},
        {0, false, "0123456789", "<null>"},
        {0, false, "12a", "QC-T-30"},
        {0, true, "", "QC-T-29"},
        {2, false, "a@b", "QC-T-32"},
        {2, false, "a.b", "QC-T-32"},
        {2, false, ".@", "<null>"},
        {2, false, "x@y.z", "<null>"},
        {5, true, "", "QC-T-29"},
        {5, true, "anything <at> all", "<null>"},
        {5, false, "", "<null>"},
        {9, false, "", "<null>"},
        {9, true, "", "QC-T-29"},
        {3, false, "abcé", "QC-T-36"},
        {4, false, "abcé", "QC-T-36"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(c.kind, c.required, lang::DString::fromUTF8(c.text.c_str())), c.answer)
            << "kind " << c.kind << " '" << c.text << "'";
    // A null text is treated like an empty one: an error if required, valid otherwise.
    EXPECT_EQ(Answer(4, true, nullptr), "QC-T-29");
    EXPECT_EQ(Answer(4, false, nullptr), "<null>");
}

// The kind is not checked on creation. It matters once there is a text to judge, and then -1, 6
// and 9 raise.
TEST_F(TextValidatorTest, AnUnknownKindFailsOnlyOnAText) {
    for (const int32_t kind : {-1, 6, 9}) {
        try {
            Answer(kind, false, Str("x"));
            ADD_FAILURE() << "kind " << kind << " accepted a text";
        } catch (const lang::DExceptionBase& e) {
            EXPECT_EQ(e.code(), lang::DIllegalStateException) << kind;
        }
    }
}

// "ab" is below the minimum of 4, but the message is gone from the settings. The reply is then an
// empty text, not null, so the input still counts as invalid.
TEST_F(TextValidatorTest, AMissingLengthTextAnswersEmpty) {
    com::brightkeel::sdk::Strings::settings->remove(lang::DObjectPtr(Str("QC-T-33")));
    EXPECT_EQ(Answer(3, false, Str("ab")), "");
    EXPECT_EQ(Answer(4, false, Str("ab")), "");
}

TEST_F(TextValidatorTest, ServesAsTheFormsValidator) {
    // Holds the validator through the interface type that forms use. The temporary from create()
    // lives until the end of this statement, so v has its own reference before that one is
    // dropped.
    const com::brightkeel::sdk::socialnetworks::SNTextValidatorPtr v(CommonTextValidator::create(2, true).raw());
    EXPECT_EQ(Narrow(v->validate(Str(""))), "QC-T-29");
}

}  // namespace
}  // namespace qmt::test
