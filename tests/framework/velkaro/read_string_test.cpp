/*
 * Follows the text dialog from its start through the platform extension to the delivery of the
 * typed text. The fake extension is told whether it is present, what it answers and which error it
 * reports, and it keeps the callback and user pointer it was given. The test calls that callback
 * itself to play the end of the input. As long as a record is pending, it holds a second reference
 * to the user object.
 */
#include <string>

#include "framework/ostrel/src/velkaro/nativeinput/read_string_dialog.h"
#include "tests/framework/framework_fixture.h"
#include "tests/framework/util/fake_platform.h"

namespace qmt::microedition::lcdui {
namespace {

using lang::DObjectPtr;
using lang::DStringPtr;
using test::FakePlatform;

class Entry final : public lang::DObject {
public:
    void entered(const DStringPtr& text, const DObjectPtr& user) {
        // Appends to what is there, so a second delivery would show up as doubled text.
        for (int i = 0; i < text->length(); ++i) got += static_cast<char>(text->charAt(i));
        sawUser = user.raw();
    }
    std::string got;
    lang::DObject* sawUser = nullptr;
};

class ReadStringTest : public testing::Test {
protected:
    void SetUp() override {
        FakePlatform::reset();
        FakePlatform::install(patch_);
    }
    // Clears the static answers and the kept callback, so that they do not reach tests of other
    // fixtures.
    void TearDown() override { FakePlatform::reset(); }
    static DStringPtr text(const char* t) { return DStringPtr(new lang::DString(t)); }
    // A member, so that it outlives the test body and TearDown.
    test::ApiPatch patch_;
};

TEST_F(ReadStringTest, ExtensionStartAndItsErrors) {
    lang::DPtr<Entry> entry(new Entry);
    const auto bound = DReadStringDialog::Delegate::bind<&Entry::entered>(entry.raw());
    DObjectPtr user(new lang::DObject);
    // An answer of 0 means started. Otherwise the error decides: 1 and 5 raise different
    // exceptions, while 3 ends quietly with false. A missing extension raises as well. A
    // raisedCode of 0 stands for nothing raised.
    struct Case {
        bool present;
        int32_t answer, error;
        uint32_t raisedCode;
        bool result;
    } cases[] = {
        {true, 1, 1, lang::DIllegalArgumentException, false},
        {true, 1, 3, 0, false},
        {true, 1, 5, lang::DIllegalStateException, false},
        {false, 0, 0, lang::DIllegalStateException, false},
        {true, 0, 0, 0, true},
    };
    // The successful start must stay the last case: every round resets the platform, and the
    // checks after the loop use the request and callback it leaves behind.
    for (const Case& c : cases) {
        FakePlatform::reset();
        FakePlatform::readStringPresent = c.present;
        FakePlatform::readStringAnswer = c.answer;
        FakePlatform::readStringError = c.error;
        // Stays false when show raises, which is what the raising rows expect.
        bool result = false;
        EXPECT_EQ(test::raisedCode([&] { result = DReadStringDialog::show(text("Name"), text("Ragnar"), 1, bound, user); }),
                  c.raisedCode)
            << c.error;
        EXPECT_EQ(result, c.result) << c.error;
        EXPECT_EQ(user->referenceCount(), c.result ? 2 : 1) << "a refused start frees its record";
    }
    EXPECT_EQ(FakePlatform::askedTitle, "Name");
    EXPECT_EQ(FakePlatform::askedText, "Ragnar");
    EXPECT_EQ(FakePlatform::askedFlags, 1u);
    char typed[] = "Ulf";
    // The kept user pointer is the pending record; this call uses it up, so it can be made only
    // once.
    EXPECT_EQ(FakePlatform::entered(typed, FakePlatform::enteredUser), 0);
    EXPECT_EQ(entry->got, "Ulf");
    EXPECT_EQ(entry->sawUser, user.raw());
    EXPECT_EQ(user->referenceCount(), 1);
}

TEST_F(ReadStringTest, RefusedArguments) {
    lang::DPtr<Entry> entry(new Entry);
    const auto bound = DReadStringDialog::Delegate::bind<&Entry::entered>(entry.raw());
    // The extension is present, so a refusal can only come from the arguments.
    FakePlatform::readStringPresent = true;
    EXPECT_EQ(test::raisedCode([&] { DReadStringDialog::show(nullptr, text("x"), 0, bound, nullptr); }),
              lang::DIllegalArgumentException);
    EXPECT_EQ(test::raisedCode([&] { DReadStringDialog::show(text("x"), nullptr, 0, bound, nullptr); }),
              lang::DIllegalArgumentException);
    // A start without a delegate is refused too, as the typed text would have no receiver.
    EXPECT_EQ(test::raisedCode([&] { DReadStringDialog::show(text("x"), text("y"), 0, {}, nullptr); }),
              lang::DIllegalArgumentException);
    // The title is still empty: the arguments were refused before the extension was asked.
    EXPECT_EQ(FakePlatform::askedTitle, "");
}

}  // namespace
}  // namespace qmt::microedition::lcdui
