// The framework's text entry through the real text-entry module: the game side's stubs bound
// to the launcher's table, the box answered with keys typed by XTest.
#include "tests/extensions/launcher_fixture.h"

#include "tests/extensions/x_display.h"

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "engine/core/api.h"
#include "engine/core/ext_stubs.h"
#include "framework/ostrel/src/common/lang/exception.h"
#include "framework/ostrel/src/velkaro/nativeinput/read_string_dialog.h"
#include "launcher/core/apitable/system_api_table.h"
#include "launcher/core/device/device_api.h"
#include "tests/support/c_heap_table.h"

namespace k8qtest {
namespace {

using qmt::lang::DObjectPtr;
using qmt::lang::DStringPtr;
using qmt::microedition::lcdui::DReadStringDialog;

// Receives the delegate's call and keeps what it was given. The count tells an empty text from no
// call at all.
class Entry final : public qmt::lang::DObject {
public:
    void entered(const DStringPtr& text, const DObjectPtr& user) {
        const qmt::lang::DbyteArrayPtr b = text->getBytesUTF8(false);
        // Taken with its explicit length, so the bytes need no terminator.
        got.assign(reinterpret_cast<const char*>(b->data()), static_cast<size_t>(b->length()));
        // A raw pointer, used only to compare identity: a counted one would add a reference and
        // upset the user data counts the tests check.
        sawUser = user.raw();
        ++count;
    }
    std::string got;
    qmt::lang::DObject* sawUser = nullptr;
    int count = 0;
};

class DialogThroughModule : public LauncherWithExtensions {
protected:
    void SetUp() override {
        LauncherWithExtensions::SetUp();
        ASSERT_TRUE(k7q::SystemApiTableFill(&table_));
        funcs_ = k7q::testing::WithCHeap(table_);
        // The game side is bound to a copy whose function list is funcs_. table_ keeps its own
        // list, so SystemApiTableFree gets back what SystemApiTableFill made.
        bound_ = table_;
        bound_.funcs = funcs_.data();
        ASSERT_EQ(zu::ApiBind(&bound_), nullptr);
        zu::ExtStubsReset();
        entry_ = new Entry;
        user_ = new qmt::lang::DObject;
    }
    void TearDown() override {
        // Both objects are dropped while the table and the launcher they were used with are still
        // up.
        entry_ = nullptr;
        user_ = nullptr;
        zu::ExtStubsReset();
        k7q::SystemApiTableFree(&table_);
        LauncherWithExtensions::TearDown();
    }
    // The code the entry raised, 0 when it started; result holds show's answer.
    uint32_t show(const char* title, const char* text, int32_t flags, bool* result) {
        // When show throws, *result keeps the value the caller put there.
        try {
            *result = DReadStringDialog::show(DStringPtr(new qmt::lang::DString(title)),
                                              DStringPtr(new qmt::lang::DString(text)), flags,
                                              DReadStringDialog::Delegate::bind<&Entry::entered>(entry_.raw()), user_);
        } catch (const qmt::lang::DExceptionBase& e) {
            return e.code();
        }
        return 0;
    }
    // Looks for the delegate's call between yields of the launcher's main application thread, and
    // gives up after kWait.
    bool awaitEntry() {
        const auto deadline = Clock::now() + kWait;
        while (entry_->count == 0 && Clock::now() < deadline) k7q::k7qDeviceYield(20);
        return entry_->count > 0;
    }
    k7q::SystemApiTable table_{}, bound_{};
    std::vector<k7q::SystemApiFunction> funcs_;
    qmt::lang::DPtr<Entry> entry_;
    DObjectPtr user_;
};

TEST_F(DialogThroughModule, WithoutADisplayTheEntryIsRefused) {
    ScopedEnv display("DISPLAY", nullptr);
    bool result = true;
    EXPECT_EQ(show("Name", "x", 0, &result), qmt::lang::DIllegalStateException) << "the box cannot open";
    // One reference is the fixture's own user_; a second would mean that the failed entry still
    // held the object.
    EXPECT_EQ(user_->referenceCount(), 1) << "the refused entry freed its record";
    EXPECT_EQ(entry_->count, 0);
}

TEST_F(DialogThroughModule, KeysTypedInTheBoxReachTheDelegate) {
    Xvfb server;
    if (!server.Start()) GTEST_SKIP() << "no Xvfb";
    // Server, variable and screen are destroyed in reverse order, so the screen goes before the
    // server it is connected to.
    ScopedEnv display("DISPLAY", server.name());
    Screen screen(server.name());
    ASSERT_NE(screen.display(), nullptr);

    bool result = false;
    ASSERT_EQ(show("Name", "ab", 0, &result), 0u);
    EXPECT_TRUE(result);
    const Window box = screen.FindBox();
    ASSERT_NE(box, 0u);
    // One box at a time: a second entry is refused quietly.
    result = true;
    // This refusal comes back as false with code 0, where the missing display raised an exception.
    EXPECT_EQ(show("Again", "", 0, &result), 0u);
    EXPECT_FALSE(result);
    // The fixture's reference and the open entry's; the refused one must have let go of its own.
    EXPECT_EQ(user_->referenceCount(), 2) << "only the open entry holds the user data";

    // Child 1 is the edit field. Keys go to whatever has the focus, so typing earlier could lose
    // them.
    ASSERT_TRUE(screen.AwaitFocus(screen.Children(box)[1]));
    screen.Key(XK_c);
    screen.Key(XK_Return);
    ASSERT_TRUE(awaitEntry());
    // The typed c is added after the "ab" the box opened with, and Return ends the entry without
    // adding a character.
    EXPECT_EQ(entry_->got, "abc");
    EXPECT_EQ(entry_->sawUser, user_.raw());
    // Back to the fixture's reference alone: the finished entry has released the user data.
    EXPECT_EQ(user_->referenceCount(), 1);
}

}  // namespace
}  // namespace k8qtest
