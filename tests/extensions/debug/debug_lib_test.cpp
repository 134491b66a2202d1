/*
 * Binds the debug library to a faked launcher and checks its trace lines, assert reports and error
 * dialogs. A case fills in fake settings, calls the library and reads what the fakes recorded. The
 * library keeps state between calls, such as remembered channel settings, a pending channel, and
 * an assert message and solution that the next report uses up. The fixture therefore binds and
 * initialises it again before each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "extensions/common/ext_module.h"
#include "extensions/stack_trace/debug_lib.h"

// The library's module hooks, as the stack-trace module gives them.
const k8q::ExtModule k8q::kExtModule{k8q::g_extCommonNames, k8q::kExtApiCount, nullptr};

namespace {

// The launcher side, faked: settings, trace lines and dialogs.
std::map<std::string, int32_t> g_settings;
std::vector<std::string> g_lines;
std::vector<std::pair<int, std::string>> g_dialogs;
std::vector<std::string> g_errors;
int g_dialogAnswer = 0;

// Settings are stored as "section/key". For an unknown one the result is 1 and the value is left
// untouched, so the caller has to go by the result.
int ConfigGetInt(const char* section, const char* key, int32_t* value) {
    auto it = g_settings.find(std::string(section) + "/" + key);
    if (it == g_settings.end()) return 1;
    *value = it->second;
    return 0;
}
void TraceLine(const char* text) { g_lines.emplace_back(text); }
int AssertShow(int type, const char* text) {
    g_dialogs.emplace_back(type, text);
    return g_dialogAnswer;
}
// The 7 marks an answer that came from the launcher and not from a hook.
int ErrorShow(int, const char* text) {
    g_errors.emplace_back(text);
    return 7;
}
// The last three digits, 123, are the milliseconds that the trace line patterns look for.
int64_t TimerGetUTC() { return 1700000000123; }
// Stands behind each API name that has no fake of its own, so that no entry in the table is null.
int Zero() { return 0; }

const std::map<std::string, void*> kFakes = {
    {"k7qConfigGetInt", reinterpret_cast<void*>(&ConfigGetInt)},
    {"k7qDebugTraceLine", reinterpret_cast<void*>(&TraceLine)},
    {"k7qDebugAssertShow", reinterpret_cast<void*>(&AssertShow)},
    {"k7qDebugErrorShow", reinterpret_cast<void*>(&ErrorShow)},
    {"k7qTimerGetUTC", reinterpret_cast<void*>(&TimerGetUTC)},
};

class DebugLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // Both arrays follow the order of g_extCommonNames, so the hash and the function of one
        // name share an index.
        for (const k7q::ApiBindRecord& r : k8q::g_extCommonNames) {
            hashes_.push_back(k7q::Djb2(r.name));
            auto it = kFakes.find(r.name);
            functions_.push_back(reinterpret_cast<k7q::SystemApiFunction>(it != kFakes.end() ? it->second
                                                                                         : reinterpret_cast<void*>(&Zero)));
        }
        // The table itself is local, but the arrays it points to are members and stay alive for
        // the whole test.
        k7q::SystemApiTable table{static_cast<uint32_t>(hashes_.size()), nullptr, hashes_.data(), functions_.data(),
                                  nullptr, functions_.data()};
        ASSERT_EQ(k8q::ExtBind(&table), nullptr);
        g_settings.clear();
        g_lines.clear();
        g_dialogs.clear();
        g_errors.clear();
        g_dialogAnswer = 0;
        // Makes the library forget the channels it remembers. Without this, the setting read for
        // GAME in one test would still answer in the next.
        k8q::debugInit();
    }
    std::vector<uint32_t> hashes_;
    std::vector<k7q::SystemApiFunction> functions_;
};

// Named arrays give each channel one fixed address, which the caches go by.
constexpr char kChannel[] = "GAME";
constexpr char kOther[] = "NET";

TEST_F(DebugLibrary, TraceChannelsFollowTheirSettings) {
    g_settings = {{"trace/GAME", 0}, {"trace/NET", 5}};
    EXPECT_FALSE(k8q::traceChannelEnabled(kChannel, true));
    EXPECT_TRUE(k8q::traceChannelEnabled(kOther, true));  // outside 0..2: the default
    EXPECT_FALSE(k8q::traceChannelEnabled("UNSET", false));
    // Remembered: a changed setting is not read again.
    g_settings["trace/GAME"] = 1;
    EXPECT_FALSE(k8q::traceChannelEnabled(kChannel, true));
    // The switch returns the old state, still false here, and stores the new one, so the next
    // query gives true against its default of false.
    EXPECT_FALSE(k8q::traceChannelSwitch(kChannel, true));
    EXPECT_TRUE(k8q::traceChannelEnabled(kChannel, false));
}

TEST_F(DebugLibrary, TraceAllTurnsEveryChannelOn) {
    // "trace/all" beats both GAME's own 0 and, for NET with no setting, the default of false. It
    // is set after debugInit has run and still counts, so it is read later than that.
    g_settings = {{"trace/all", 1}, {"trace/GAME", 0}};
    EXPECT_TRUE(k8q::traceChannelEnabled(kChannel, false));
    EXPECT_TRUE(k8q::traceChannelEnabled(kOther, false));
}

TEST_F(DebugLibrary, TraceLinesCarryTimeMillisecondsAndThePendingChannel) {
    k8q::setTraceChannel(kChannel);
    // Uses up the channel set above; the next line is printed without a channel name.
    k8q::tracePrintf("value %d", 42);
    k8q::tracePrintf("plain");
    ASSERT_EQ(g_lines.size(), 2u);
    // Date and time are checked by their shape only, since the digits can depend on the time zone.
    EXPECT_TRUE(std::regex_match(g_lines[0], std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\.123 GAME: value 42)")))
        << g_lines[0];
    EXPECT_TRUE(std::regex_match(g_lines[1], std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\.123 plain)"))) << g_lines[1];
}

TEST_F(DebugLibrary, AssertReportNamesTheFileAndCarriesMessageAndSolution) {
    g_settings = {{"Assert/GAME", 5}};
    // More than a check: the call also leaves GAME as the pending channel, which assertFailure
    // puts in its report without being given it.
    ASSERT_TRUE(k8q::assertChannelEnabled(kChannel));  // 5 counts as 1
    k8q::setAssertMessage("bad %s", "count");
    k8q::setAssertSolution("fix it");
    g_dialogAnswer = 2;
    // Both kinds of slash end a folder name, so src/game\main is reported as main.
    EXPECT_EQ(k8q::assertFailure("n > 0", "src/game\\main", 12, true), 2);
    ASSERT_EQ(g_dialogs.size(), 1u);
    EXPECT_EQ(g_dialogs[0].first, 2);
    EXPECT_EQ(g_dialogs[0].second,
              "ZuAssert failure:\nChannel: GAME\nFile: main\nLine: 12\nExpression: n > 0\n"
              "Message: bad count\n\nSolution: fix it\n");
    ASSERT_FALSE(g_lines.empty());
    EXPECT_NE(g_lines.back().find("Ignoring..."), std::string::npos);

    // Message and solution were used up; no pending channel gives the empty name.
    g_dialogAnswer = 0;
    // With a code set, the report takes a short form that holds the channel and the code but no
    // file, line or expression.
    k8q::setAssertCode(77);
    EXPECT_EQ(k8q::assertFailure("x", "main", 3, false), 0);
    ASSERT_EQ(g_dialogs.size(), 2u);
    EXPECT_EQ(g_dialogs[1].first, 1);
    EXPECT_EQ(g_dialogs[1].second, "ZuAssert failure (, 77).\n");
}

TEST_F(DebugLibrary, ChannelOfValueTwoOnlyTraces) {
    g_settings = {{"Assert/NET", 2}, {"Assert/GAME", 0}};
    EXPECT_FALSE(k8q::assertChannelEnabled(kChannel));
    ASSERT_TRUE(k8q::assertChannelEnabled(kOther));
    // The 1 would come back as the result if the dialog were asked. For a channel of value 2 the
    // report goes to the trace instead, and the answer is 0.
    g_dialogAnswer = 1;
    EXPECT_EQ(k8q::assertFailure("ok", "main", 1, true), 0);
    EXPECT_TRUE(g_dialogs.empty());
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "ZuAssert failure:\nChannel: NET\nFile: main\nLine: 1\nExpression: ok\n");
}

// Kept outside the hook because the hook's fixed parameters give the test no way to pass its
// answer in.
int hookAnswer = 0;
int AnswerOfTheHook(const char*, const char*, const char*, int, const char*) { return hookAnswer; }

TEST_F(DebugLibrary, TheDialogsAnswerIsTracedAndAHookAnswersFirst) {
    struct Case {
        int hookAnswer;  // -1: no hook
        int dialogAnswer;
        int answer;
        size_t dialogs;
        const char* line;  // the last trace line's end, or null for none
    };
    const Case cases[] = {
        {-1, 0, 0, 1, "Continuing..."},
        {-1, 1, 1, 1, "Stop requested, no debugger present"},
        {-1, 2, 2, 1, "Ignoring..."},
        {5, 0, 5, 0, nullptr},  // the hook's answer, no dialog
        {3, 1, 1, 1, "Stop requested, no debugger present"},  // 3: not handled
    };
    for (const Case& c : cases) {
        // Gives each case its own number in a failure message: 5 and 0 make 50, 3 and 1 make 31.
        SCOPED_TRACE(c.hookAnswer * 10 + c.dialogAnswer);
        g_dialogs.clear();
        g_lines.clear();
        hookAnswer = c.hookAnswer;
        k8q::setAssertHook(c.hookAnswer < 0 ? nullptr : &AnswerOfTheHook);
        g_dialogAnswer = c.dialogAnswer;
        // An answer of 5 from the hook is final and returned as it is, with neither dialog nor
        // trace line. After a 3 the dialog is asked, and its 1 is what counts.
        EXPECT_EQ(k8q::assertFailure("x", "main", 1, false), c.answer);
        EXPECT_EQ(g_dialogs.size(), c.dialogs);
        if (!c.line) {
            EXPECT_TRUE(g_lines.empty());
            continue;
        }
        ASSERT_EQ(g_lines.size(), 1u);
        const std::string& line = g_lines[0];
        // Only the end of the line is compared; what comes before it is left open.
        EXPECT_EQ(line.substr(line.size() - std::strlen(c.line)), c.line);
    }
}

// 257 channel names, each its own text: the caches tell them apart by address.
char g_names[257][8];

TEST_F(DebugLibrary, TheCachesKeep128TraceAnd256AssertChannels) {
    for (int i = 0; i < 257; ++i) std::snprintf(g_names[i], sizeof(g_names[i]), "C%d", i);
    struct Case {
        const char* section;
        int others;
        bool readAgain;
    };
    // The first channel takes one entry itself. With 127 others the 128 trace entries are exactly
    // full and it survives; the 128th other writes over it. For asserts the same happens between
    // 255 and 256 others.
    for (const Case& c : {Case{"trace", 127, false}, Case{"trace", 128, true}, Case{"Assert", 255, false},
                          Case{"Assert", 256, true}}) {
        SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.others));
        // Empties the caches, so that each case counts its entries from the start.
        k8q::debugInit();
        const bool trace = std::string(c.section) == "trace";
        auto enabled = [&](const char* channel) {
            return trace ? k8q::traceChannelEnabled(channel, true) : k8q::assertChannelEnabled(channel);
        };
        // A remembered 0 gives false, while a channel without a setting gives true. Once the
        // setting is gone, the last check can tell by this whether the entry survived.
        g_settings = {{std::string(c.section) + "/C0", 0}};
        EXPECT_FALSE(enabled(g_names[0]));
        g_settings.clear();
        for (int i = 1; i <= c.others; ++i) EXPECT_TRUE(enabled(g_names[i]));
        // The first channel's entry was written over once the ring came round: its setting,
        // gone now, is read again.
        EXPECT_EQ(enabled(g_names[0]), c.readAgain);
    }
}

TEST_F(DebugLibrary, ErrorsGoToTheHookThenToTheLauncher) {
    // Without a format the launcher is given the plain text "Error".
    EXPECT_EQ(k8q::errorShow(nullptr), 7);
    EXPECT_EQ(k8q::errorShow("lost %d", 3), 7);
    EXPECT_EQ(g_errors, (std::vector<std::string>{"Error", "lost 3"}));
    k8q::setErrorHook([](const char*) { return 1; });
    EXPECT_EQ(k8q::errorShow("x"), 1);
    k8q::setErrorHook([](const char*) { return 3; });  // 3: not handled
    EXPECT_EQ(k8q::errorShow("y"), 7);
    // The three texts are "Error", "lost 3" and "y". The "x" stopped at the hook, whose answer of
    // 1 was returned without asking the launcher.
    EXPECT_EQ(g_errors.size(), 3u);
}

}  // namespace
