/*
 * Checks how errors are recorded, worded and taken back, then how the system lock and the API call
 * bracket behave. An optional detail is set first, ErrorSet records the code and uses up the
 * detail, ErrorGetText gives the text and ErrorTake returns the code and clears it. This state
 * belongs to the calling thread's record, which the fixture creates and releases around each test;
 * an error from a thread without a record is held apart until it is carried over. The lock and
 * bracket tests do not use the fixture and set up what they need themselves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <sstream>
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
        // The lookup is a process-wide hook, so one installed by a test must not stay for the
        // next.
        ErrorSetExtensionSlotLookup(nullptr);
        ThreadRecordRelease();
    }
};

// The same number means different things by device: 1000 is a socket's WOULDBLOCK but a file's
// INVALID_MODE, and 6 is a parse error for the configuration but unknown for a socket. A device id
// without a word, or one past the last id, gives an empty name instead of the unknown text.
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

// Every device's named codes, as the table of device words and code names gives them: a
// range "a-b" of the shared codes, or a code with its own word. Every other code of codes 0 to
// 15 and 1000 to 1015 of a named device is "unknown error on device" and the device word.
TEST_F(Errors, EveryDeviceNamesExactlyItsCodes) {
    // The position in this array is the code, from 0 for NONE to 11 for INVALID_PATH, so the order
    // must stay and a range below must not go past 11.
    static const char* const kShared[] = {"NONE",    "PARAM",       "TOO_MANY", "ALREADY_REG",
                                          "NOT_FOUND", "UNAVAIL",   "DEVICE",   "UNSUPPORTED",
                                          "MEM",     "GENERIC",     "INVALID_DRIVE", "INVALID_PATH"};
    // Gaps in the ranges matter as much as the entries: "0-4 6-6 8-8" says that 5 and 7 have no
    // name for SURFACE. A code with its own word may also lie among the shared numbers, as 6:PARSE
    // does for CONFIG, where the shared word would be DEVICE.
    const struct {
        int32_t device;
        const char* word;
        const char* codes;
    } devices[] = {
        {0, "DEVICE", "0-11"},
        {1, "FILE", "0-11 12:DATA 1000:INVALID_MODE 1001:EXISTS 1002:NOT_EMPTY 1003:ACCESS 1004:NO_MORE 1005:EOF"},
        {2, "SURFACE", "0-4 6-6 8-8"},
        {3, "AUDIO", "0-8 10-11 1000:FILEFORMAT 1001:WRONG_STATE"},
        {6, "POINTER", "0-5"},
        {7, "DEBUG", "0-4"},
        {8, "VIDEO", "0-8 10-11 1000:FILEFORMAT 1001:WRONG_STATE"},
        {9, "MEMORY", "0-1 5-5 1000:INVALID_PTR 1001:NO_MEM 1002:INVALID_STATE"},
        {11, "SOUND", "0-5"},
        {12, "SOCKET", "0-5 7-7 1000:WOULDBLOCK 1001:INPROGRESS 1002:ALREADY 1003:NOTSOCK 1004:MSGSIZE "
                       "1005:ADDRINUSE 1006:NETDOWN 1007:CONNRESET 1008:ISCONN 1009:NOTCONN 1010:SHUTDOWN "
                       "1011:TIMEDOUT 1012:CONNREFUSED 1013:UNKNOWN_HOST 1014:NOTPERM"},
        {13, "KEYBOARD", "0-6"},
        {14, "TIMER", "0-5"},
        {16, "SECURESTORAGE", "0-1 4-4 6-6 1000:INSUFF 1001:CORRUPT"},
        {17, "VIBRA", "0-1 5-6 1000:DISABLED"},
        {18, "CONFIG", "0-1 4-4 6:PARSE"},
        {20, "GL", "0-5"},
        {21, "COMPRESSION", "0-2 6-6 8-8 1000:BAD_DATA 1002:INSUFF"},
        {22, "CRYPTO", "0-2 6-6 1000:INVALID_SIG 1001:SIG_CHECK"},
        {24, "EXT", "0-1 4-4"},
        {25, "ACCELEROMETER", "0-1 5-5"},
    };
    for (const auto& d : devices) {
        std::map<int32_t, std::string> named;
        std::istringstream in(d.codes);
        for (std::string item; in >> item;) {
            // The colon is looked for first: "1005:EOF" names one code, while "0-11" falls through
            // to the loop, which takes each word from the shared list. Both ends of a range are
            // included, so "6-6" is a single code.
            const size_t colon = item.find(':'), dash = item.find('-');
            if (colon != std::string::npos) {
                named[std::stoi(item.substr(0, colon))] = item.substr(colon + 1);
                continue;
            }
            for (int32_t c = std::stoi(item.substr(0, dash)); c <= std::stoi(item.substr(dash + 1)); ++c)
                named[c] = kShared[c];
        }
        // Trying all 32 codes of both blocks catches a name that should not exist as well as one
        // that is missing.
        for (int32_t base : {0, 1000})
            for (int32_t code = base; code < base + 16; ++code) {
                char name[64];
                ErrorNameFormat(d.device, code, name, sizeof(name));
                auto it = named.find(code);
                const std::string want = it != named.end() ? "K7Q_" + std::string(d.word) + "_ERR_" + it->second
                                                          : "unknown error on device" + std::string(d.word);
                EXPECT_EQ(name, want) << d.word << " " << code;
            }
    }
    // The ids between have no names at all.
    for (int32_t device : {4, 5, 10, 15, 19, 23}) {
        // Filled beforehand, so an empty result proves that the function wrote the terminator and
        // did not just leave the buffer alone.
        char name[64] = "x";
        ErrorNameFormat(device, 0, name, sizeof(name));
        EXPECT_STREQ(name, "") << device;
    }
}

// The code and the text have separate lives: the first take returns the code, the second returns
// 0, and the text still reads the same after both.
TEST_F(Errors, TakeClearsTheCodeButKeepsTheText) {
    ErrorSetDetail("file %s", "a.txt");
    ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_NOT_FOUND, 2);
    std::string text = ErrorGetText(K7Q_DEVICE_FILE);
    EXPECT_EQ(text.rfind("K7Q_FILE_ERR_NOT_FOUND in 0x", 0), 0u) << text;
    EXPECT_NE(text.find(" - file a.txt"), std::string::npos) << text;
    EXPECT_EQ(ErrorTake(K7Q_DEVICE_FILE), K7Q_ERR_NOT_FOUND);
    EXPECT_EQ(ErrorTake(K7Q_DEVICE_FILE), 0);
    EXPECT_EQ(text, ErrorGetText(K7Q_DEVICE_FILE));

    // A null format clears the detail, so the next text has no " - " part.
    ErrorSetDetail(nullptr);
    ErrorSet(K7Q_DEVICE_FILE, 1006, 1);
    text = ErrorGetText(K7Q_DEVICE_FILE);
    EXPECT_EQ(text.rfind("unknown error on deviceFILE in 0x", 0), 0u) << text;
    EXPECT_EQ(text.find(" - "), std::string::npos);
}

// The limit covers the whole text, with the name and the address counted in, so fewer than 127 of
// the 300 characters survive.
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
    // Both a null and a real address are tried, because they can print at different lengths and so
    // move the point where the text is cut.
    for (const void* api : {static_cast<const void*>(nullptr), static_cast<const void*>(&kApi)}) {
        state->currentApi = api;
        // The lengths crowd around the cut. The name takes 22 characters, " in " 4 and " - " 3; if
        // the address prints as 14, then 84 are left for the detail, so 83 falls one short of the
        // limit, 84 fills it and 85 loses a character.
        for (size_t length : {0u, 1u, 40u, 82u, 83u, 84u, 85u, 126u, 200u}) {
            const std::string detail(length, 'd');
            ErrorSetDetail(length ? "%s" : nullptr, detail.c_str());
            ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_NOT_FOUND, 1);
            char expected[kErrorTextSize];
            int n = LibSnprintf(expected, sizeof expected, "%s in %p", "K7Q_FILE_ERR_NOT_FOUND", api);
            // LibSnprintf returns the length written so far, and the detail is added from there,
            // over the terminator, within the space that remains.
            if (length && static_cast<size_t>(n) < sizeof expected - 1)
                LibSnprintf(expected + n, sizeof expected - n, " - %s", detail.c_str());
            // The text stays the error's own when its code was taken first.
            if (api) {
                EXPECT_EQ(ErrorTake(K7Q_DEVICE_FILE), K7Q_ERR_NOT_FOUND);
            }
            EXPECT_STREQ(ErrorGetText(K7Q_DEVICE_FILE), expected) << length;
        }
    }
    // The field was set by hand, so the value found at the start is put back before the fixture
    // releases the record.
    state->currentApi = saved;
}

// Set and take first leave a known text and no pending code. The error inside the bracket must
// then change neither: the take gives 0 and the text does not mention NOT_FOUND.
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

    // A recorded error uses up its detail too: the second, identical error has a text without
    // "first".
    ErrorSetDetail("first");
    ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 1);
    ErrorSet(K7Q_DEVICE_FILE, K7Q_ERR_PARAM, 1);
    EXPECT_EQ(std::string(ErrorGetText(K7Q_DEVICE_FILE)).find("first"), std::string::npos);
}

// The new thread has no record, so its error waits as the pending threadless one. Carrying over
// moves it into this thread's record and clears the pending mark, after which it is taken like an
// error of the thread's own.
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
    // An id that is no built-in device is passed to this lookup as a hash, and the error goes
    // straight into the slot it returns. A null return means no such extension: the error is
    // dropped, the code reads 0 and the text is empty, not null.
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

// With thunks off, a second thread gets through although this one has called acquire; with thunks
// on, the same call blocks until the release.
TEST(SystemLock, ThunksOffMakesTheLockANoOp) {
    SystemLockCreate();
    SystemLockSetThunksOff(true);
    SystemLockAcquire();
    // The async policy is needed: a deferred task would not start on its own, and wait_for would
    // report it as deferred rather than ready.
    auto other = std::async(std::launch::async, [] {
        SystemLockAcquire();
        SystemLockRelease();
        return true;
    });
    EXPECT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Released before the switch goes back, so that the acquire and its release both run with
    // thunks off.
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
    // A timeout is the wanted result here: the waiter must still be blocked after 50 ms.
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(got);
    SystemLockRelease();
    EXPECT_EQ(waiter.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(got);
    SystemLockDestroy();
}

// Start stores the address it is given as the thread's current API and done sets it back to null.
// When the record is marked as a direct call, start leaves the field alone, so it is still null at
// the last check.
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
