#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "launcher/core/errors/errors.h"
#include "launcher/core/text/lib.h"
#include "launcher/core/threads/system_lock.h"
#include "launcher/core/threads/thread_record.h"

using namespace k7q;

namespace {

class Errors : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadRecordCreate();
        ErrorRecordingRaise();
    }
    void TearDown() override {
        ErrorSetExtensionSlotLookup(nullptr);
        ThreadRecordRelease();
    }
};

TEST_F(Errors, NamesTable) {
    struct Case {
        int32_t device;
        int32_t code;
        const char* name;
    } cases[] = {
        {K7Q_DEVICE_FILE, K7Q_FILE_ERR_EOF, "K7Q_FILE_ERR_EOF"},
        {K7Q_DEVICE_FILE, K7Q_ERR_INVALID_PATH, "K7Q_FILE_ERR_INVALID_PATH"},
        {K7Q_DEVICE_FILE, 1006, "unknown error on deviceFILE"},
        {K7Q_DEVICE_SOCKET, 1000, "K7Q_SOCKET_ERR_WOULDBLOCK"},
        {K7Q_DEVICE_SOCKET, 6, "unknown error on deviceSOCKET"},
        {K7Q_DEVICE_CONFIG, 6, "K7Q_CONFIG_ERR_PARSE"},
        {K7Q_DEVICE_SURFACE, 5, "unknown error on deviceSURFACE"},
        {K7Q_DEVICE_SURFACE, 8, "K7Q_SURFACE_ERR_MEM"},
        {K7Q_DEVICE_MEMORY, 1001, "K7Q_MEMORY_ERR_NO_MEM"},
        {K7Q_DEVICE_DEVICE, 11, "K7Q_DEVICE_ERR_INVALID_PATH"},
        {4, 1, ""},  // ids without a device word
        {K7Q_DEVICE_COUNT + 100, 1, ""},
    };
    for (const auto& c : cases) {
        char name[64];
        ErrorNameFormat(c.device, c.code, name, sizeof(name));
        EXPECT_STREQ(name, c.name) << c.device << "/" << c.code;
    }
}

TEST_F(Errors, TakeClearsTheCodeButKeepsTheText) {
    ErrorSetDetail("file %s", "a.txt");
    ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_NOT_FOUND, 2);
    std::string text = ErrorGetText(K7Q_DEVICE_FILE);
    EXPECT_EQ(text.rfind("K7Q_FILE_ERR_NOT_FOUND in 0x", 0), 0u) << text;
    EXPECT_NE(text.find(" - file a.txt"), std::string::npos) << text;
    EXPECT_EQ(ErrorTake(K7Q_DEVICE_FILE), K7Q_ERR_NOT_FOUND);
    EXPECT_EQ(ErrorTake(K7Q_DEVICE_FILE), 0);
    EXPECT_EQ(text, ErrorGetText(K7Q_DEVICE_FILE));

    ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_FILE, 1006, 1);
    text = ErrorGetText(K7Q_DEVICE_FILE);
    EXPECT_EQ(text.rfind("unknown error on deviceFILE in 0x", 0), 0u) << text;
    EXPECT_EQ(text.find(" - "), std::string::npos);
}

TEST_F(Errors, TextsAreCutTo127Characters) {
    ErrorSetDetail("%s", std::string(300, 'd').c_str());
    ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 1);
    EXPECT_EQ(std::string(ErrorGetText(K7Q_DEVICE_FILE)).size(), 127u);
}

// The recorded text, put together when read, is what the printf forms give: "<name> in %p",
// then " - %s", cut to 127.
TEST_F(Errors, TextsReadAsTheirPrintfForms) {
    ThreadErrorState* state = ThreadErrorStateGet();
    ASSERT_NE(state, nullptr);
    const void* saved = state->currentApi;
    static const int kApi = 0;
    for (const void* api : {static_cast<const void*>(nullptr), static_cast<const void*>(&kApi)}) {
        state->currentApi = api;
        for (size_t length : {0u, 1u, 40u, 82u, 83u, 84u, 85u, 126u, 200u}) {
            const std::string detail(length, 'd');
            ErrorSetDetail(length ? "%s" : nullptr, detail.c_str());
            ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_NOT_FOUND, 1);
            char expected[kErrorTextSize];
            int n = LibSnprintf(expected, sizeof expected, "%s in %p", "K7Q_FILE_ERR_NOT_FOUND", api);
            if (length && static_cast<size_t>(n) < sizeof expected - 1)
                LibSnprintf(expected + n, sizeof expected - n, " - %s", detail.c_str());
            // The text stays the error's own when its code was taken first.
            if (api) {
                EXPECT_EQ(ErrorTake(K7Q_DEVICE_FILE), K7Q_ERR_NOT_FOUND);
            }
            EXPECT_STREQ(ErrorGetText(K7Q_DEVICE_FILE), expected) << length;
        }
    }
    state->currentApi = saved;
}

TEST_F(Errors, NothingIsRecordedInsideAnInternalCall) {
    ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 1);
    ErrorTake(K7Q_DEVICE_FILE);
    InternalCallBegin();
    EXPECT_TRUE(InInternalCall());
    ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_NOT_FOUND, 1);
    InternalCallEnd();
    EXPECT_FALSE(InInternalCall());
    EXPECT_EQ(ErrorTake(K7Q_DEVICE_FILE), 0);
    EXPECT_EQ(std::string(ErrorGetText(K7Q_DEVICE_FILE)).find("NOT_FOUND"), std::string::npos);
}

TEST_F(Errors, ADetailJoinsOnlyTheErrorItWasSetFor) {
    // An unrecorded error inside an internal call (a configuration lookup) used to leave its
    // detail for the next error.
    InternalCallBegin();
    ErrorSetDetail("not found");
    ErrorSet(K7Q_DEVICE_CONFIG, K7Q_ERR_NOT_FOUND, 1);
    InternalCallEnd();
    ErrorSet(K7Q_DEVICE_AUDIO, K7Q_ERR_DEVICE, 1);
    EXPECT_EQ(std::string(ErrorGetText(K7Q_DEVICE_AUDIO)).find(" - "), std::string::npos);

    ErrorSetDetail("first");
    ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 1);
    ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 1);
    EXPECT_EQ(std::string(ErrorGetText(K7Q_DEVICE_FILE)).find("first"), std::string::npos);
}

TEST_F(Errors, ThreadlessErrorsCarryOverToTheCaller) {
    std::thread([] { ErrorSet(K7Q_DEVICE_SURFACE, K7Q_ERR_DEVICE, 2); }).join();
    EXPECT_TRUE(ThreadlessErrorPeek().pending);
    ThreadlessErrorCarryOver();
    EXPECT_FALSE(ThreadlessErrorPeek().pending);
    EXPECT_EQ(ErrorTake(K7Q_DEVICE_SURFACE), K7Q_ERR_DEVICE);
}

TEST_F(Errors, ExtensionSlots) {
    static ErrorSlot slot;
    slot = {};
    ErrorSetExtensionSlotLookup([](uint32_t hash) -> ErrorSlot* { return hash == 0xabcdef ? &slot : nullptr; });
    ErrorSet(0xabcdef, 1001, 1);
    EXPECT_EQ(slot.code, 1001);
    EXPECT_EQ(ErrorTake(0xabcdef), 1001);
    ErrorSet(0x123456, 1, 1);  // no such extension: nothing
    EXPECT_EQ(ErrorTake(0x123456), 0);
    EXPECT_STREQ(ErrorGetText(0x123456), "");
}

TEST_F(Errors, ReportOfAnEmptyTextShowsError) {
    testing::internal::CaptureStderr();
    ErrorReport("");
    ErrorReport("code %d", 7);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "Error\ncode 7\n");
}

TEST(SystemLock, ThunksOffMakesTheLockANoOp) {
    SystemLockCreate();
    SystemLockSetThunksOff(true);
    SystemLockAcquire();
    auto other = std::async(std::launch::async, [] {
        SystemLockAcquire();
        SystemLockRelease();
        return true;
    });
    EXPECT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    SystemLockRelease();
    SystemLockSetThunksOff(false);

    // With thunks on, the other thread waits until the lock is released.
    SystemLockAcquire();
    std::atomic<bool> got{false};
    auto waiter = std::async(std::launch::async, [&] {
        SystemLockAcquire();
        got = true;
        SystemLockRelease();
    });
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(got);
    SystemLockRelease();
    EXPECT_EQ(waiter.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(got);
    SystemLockDestroy();
}

TEST(CallBracket, SetsTheCurrentApiOnly) {
    ThreadRecord* r = ThreadRecordCreate();
    static int marker;
    k7qDeviceLoaderCallStart(false, &marker);
    EXPECT_EQ(r->errors.currentApi, &marker);
    k7qDeviceLoaderCallDone(false, &marker);
    EXPECT_EQ(r->errors.currentApi, nullptr);
    r->directCall = true;
    k7qDeviceLoaderCallStart(false, &marker);
    EXPECT_EQ(r->errors.currentApi, nullptr);
    ThreadRecordRelease();
}

}  // namespace
