/*
 * Checks how a plain function is wrapped as a delegate and how entered text gets from the native
 * callback to a bound method. onTextEntered decodes the UTF-8 text, calls the delegate stored in
 * the Completion record with the record's user object, and frees the record whether that succeeds
 * or raises. The record holds one reference to the user object, so the object's count shows
 * whether the record is gone.
 */
#include <string>

#include "framework/ostrel/src/common/lang/dstring.h"
#include "framework/ostrel/src/velkaro/nativeinput/read_string_dialog.h"
#include "tests/framework/framework_fixture.h"

namespace qmt::microedition::lcdui {
namespace {

using lang::DObjectPtr;
using lang::DStringPtr;

class EnteredText final : public lang::DObject {
public:
    void entered(const DStringPtr& text, const DObjectPtr& user) {
        ++calls;
        // Null is noted as a text of its own, so that it differs from an empty entry.
        got = text ? std::string(text->length(), '?') : "(null)";
        if (text)
            for (int i = 0; i < text->length(); ++i) got[i] = static_cast<char>(text->charAt(i));
        sawUser = user.raw();
        // Raised last, after the call has been recorded.
        if (raise) lang::throwException(lang::DIOException);
    }
    int calls = 0;
    std::string got;
    lang::DObject* sawUser = nullptr;
    bool raise = false;
};

// The pointers carry plain integers; nothing is dereferenced.
int32_t plainSum(void* a, void* b) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(a) + reinterpret_cast<intptr_t>(b));
}

TEST(Bridge, APlainFunctionBecomesADelegate) {
    lang::PlainDelegate2 d = lang::WeakDelegate::fromFunction(&plainSum);
    // A plain function has no target object to watch, so the weak id stays 0.
    EXPECT_EQ(d.weakId, 0u);
    EXPECT_EQ(d.function, &lang::WeakDelegate::callPlainFunction);
    EXPECT_EQ(d.invoke(reinterpret_cast<void*>(2), reinterpret_cast<void*>(40)), 42);
    // A null function gives an unset delegate, not one that would fail when called.
    lang::PlainDelegate2 none = lang::WeakDelegate::fromFunction(nullptr);
    EXPECT_FALSE(none.isSet());
    EXPECT_EQ(none.weakId, 0u);
}

TEST(Bridge, TheEnteredTextReachesTheDelegateAndTheRecordIsFreedOnce) {
    lang::DPtr<EnteredText> entry(new EnteredText);
    DObjectPtr user(new lang::DObject);
    const auto bound = DReadStringDialog::Delegate::bind<&EnteredText::entered>(entry.raw());
    struct Case { const char* text; const char* got; };
    // The two bytes C3 A9 must arrive as the single character E9, and a null text must arrive as
    // null.
    for (const Case& k : {Case{"Ragnar \xC3\xA9", "Ragnar \xE9"}, Case{nullptr, "(null)"}}) {
        const int32_t before = user->referenceCount();
        // There is no delete here, because onTextEntered takes the record over.
        auto* record = new DReadStringDialog::Completion(bound, user);
        EXPECT_EQ(user->referenceCount(), before + 1);
        EXPECT_EQ(DReadStringDialog::onTextEntered(const_cast<char*>(k.text), record), 0);
        EXPECT_EQ(entry->got, k.got);
        EXPECT_EQ(entry->sawUser, user.raw());
        EXPECT_EQ(user->referenceCount(), before) << "the record's reference went with it";
    }
    // Raising from the delegate, decoding or a dead target: the record still goes.
    entry->raise = true;
    EXPECT_EQ(test::raisedCode([&] {
                  DReadStringDialog::onTextEntered(const_cast<char*>("x"), new DReadStringDialog::Completion(bound, user));
              }),
              lang::DIOException);
    // A lone continuation byte cannot be decoded. The delegate would raise DIOException, so the
    // other code shows that it was not reached.
    EXPECT_EQ(test::raisedCode([&] {
                  DReadStringDialog::onTextEntered(const_cast<char*>("\x80"), new DReadStringDialog::Completion(bound, user));
              }),
              lang::DUTFDataFormatException);
    // Drops the only reference to the target; the bound delegate does not keep it alive and raises
    // when called.
    entry = nullptr;
    EXPECT_EQ(test::raisedCode([&] {
                  DReadStringDialog::onTextEntered(const_cast<char*>("x"), new DReadStringDialog::Completion(bound, user));
              }),
              lang::DNullWeakPointerException);
    // Only the local reference is left, so none of the three raising calls kept its record.
    EXPECT_EQ(user->referenceCount(), 1);
}

}  // namespace
}  // namespace qmt::microedition::lcdui
