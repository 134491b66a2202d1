/*
 * Runs command lines and links through the launcher and judges them by the traces that fake shell
 * programs leave behind. The fixture puts a private folder first on PATH, a test places programs
 * in it with Fake, and Log or Ran then reads what a program wrote. PATH and the wait limits belong
 * to the whole process, so both are set again after each test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/media/osexec/os_exec.h"

using namespace k7q;
namespace fs = std::filesystem;

namespace {

// A folder first on PATH with fake programs that write their arguments, one a line, to
// <folder>/<name>.log, then what they see of standard input and of descriptor 77.
class OSExec : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("k7q_osexec_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        oldPath_ = getenv("PATH") ? getenv("PATH") : "";
        // The old PATH stays behind the folder because the fake scripts themselves need readlink
        // and sleep from it.
        setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
        OSExecSetWaitLimits(5000, 5000);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        OSExecSetWaitLimits(30000, 3000);
        fs::remove_all(dir_);
    }
    // The first redirection truncates the log, so each run starts a fresh one. The tail comes
    // last, which means that a program that sleeps or exits with an error has already written its
    // log.
    void Fake(const std::string& name, const std::string& tail = "") {
        const fs::path path = dir_ / name;
        std::ofstream out(path);
        out << "#!/bin/sh\nlog='" << (dir_ / (name + ".log")).string() << "'\n"
            << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$log\"\n"
            << "printf 'stdin=%s\\n' \"$(readlink /proc/$$/fd/0)\" >> \"$log\"\n"
            << "if [ -e /proc/$$/fd/77 ]; then echo fd77=open; else echo fd77=closed; fi >> \"$log\"\n"
            << tail;
        // The script must be closed before it is run: Linux refuses to execute a file that is
        // still open for writing.
        out.close();
        fs::permissions(path, fs::perms::owner_all);
    }
    std::vector<std::string> Log(const std::string& name) {
        std::ifstream in(dir_ / (name + ".log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool Ran(const std::string& name) { return fs::exists(dir_ / (name + ".log")); }

    fs::path dir_;
    std::string oldPath_;
};

TEST(CommandLine, SplitAndExecutableRule) {
    struct Case {
        const char* text;
        bool ok;
        const char* program;
        const char* arguments;
    };
    // Blanks before the program are skipped. A bare program name takes the blanks after it along,
    // while a quoted one leaves them, so " -x" keeps its space; the double blank inside "a  b"
    // survives for ArgumentsSplit to handle.
    const Case cases[] = {
        {"  run.exe a  b", true, "run.exe", "a  b"},
        {"\"my prog.EXE\" -x", true, "my prog.EXE", " -x"},
        {"alone", true, "alone", ""},
        {"   ", false, "", ""},
        {"", false, "", ""},
        {"\"unclosed prog", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string program, arguments;
        ASSERT_EQ(CommandLineSplit(c.text, &program, &arguments), c.ok) << c.text;
        // After a refusal the two output strings are not part of what is checked.
        if (!c.ok) continue;
        EXPECT_EQ(program, c.program) << c.text;
        EXPECT_EQ(arguments, c.arguments) << c.text;
    }
    // The rule looks at the last three letters in either case, so "ex" is too short and "run.ex"
    // ends wrongly.
    EXPECT_TRUE(IsExecutableName("setup.EXE"));
    EXPECT_TRUE(IsExecutableName("fakeexe"));  // no dot needed
    EXPECT_TRUE(IsExecutableName("exe"));
    EXPECT_FALSE(IsExecutableName("ex"));
    EXPECT_FALSE(IsExecutableName("run.ex"));
    // Quotes may open in the middle of a word: d"e f" becomes the single argument "de f". An empty
    // pair of quotes still makes one argument, an empty one.
    EXPECT_EQ(ArgumentsSplit(" a \"b c\"  d\"e f\" "), (std::vector<std::string>{"a", "b c", "de f"}));
    EXPECT_TRUE(ArgumentsSplit("   ").empty());
    EXPECT_EQ(ArgumentsSplit("\"\""), (std::vector<std::string>{""}));
}

TEST_F(OSExec, ProgramGetsItsArgumentsNullInputAndNoDescriptors) {
    Fake("toolexe");
    const int fd = open("/dev/null", O_RDONLY);  // not close-on-exec on purpose
    ASSERT_GE(fd, 0);
    // dup2 leaves the copy without the close-on-exec flag, so the program would inherit 77 unless
    // the launcher closes it.
    ASSERT_EQ(dup2(fd, 77), 77);
    close(fd);
    EXPECT_EQ(k7qOSExecRun("toolexe one \"two words\" ; $(touch x) |", 0), 0);
    close(77);
    // The semicolon, $(touch and the bar arrive as plain words, which shows that no shell has read
    // the line; otherwise a file x would appear in the current folder.
    EXPECT_EQ(Log("toolexe"), (std::vector<std::string>{"one", "two words", ";", "$(touch", "x)", "|",
                                                        "stdin=/dev/null", "fd77=closed"}));
    EXPECT_FALSE(fs::exists("x"));
}

TEST_F(OSExec, QuotedProgramAndFailures) {
    Fake("spaced exe");
    EXPECT_EQ(k7qOSExecRun("  \"spaced exe\" a", 0), 0);
    EXPECT_EQ(Log("spaced exe").front(), "a");
    EXPECT_EQ(k7qOSExecRun("missingexe", 0), 1);
    EXPECT_EQ(k7qOSExecRun("\"spaced exe", 0), 1);
    EXPECT_EQ(k7qOSExecRun("", 1), 1);  // the exit flag is ignored here
    EXPECT_EQ(k7qOSExecRun(nullptr, 1), 1);
    // The line has 8 + 32767 = 32775 characters. The program does exist by the time it is run, so
    // the failure can only come from the length.
    const std::string longLine = "toolexe " + std::string(32767, 'a');
    Fake("toolexe");
    EXPECT_EQ(k7qOSExecRun(longLine.c_str(), 0), 1);
    EXPECT_FALSE(Ran("toolexe"));
}

TEST_F(OSExec, SlowProgramIsLeftRunningAfterTheWait) {
    Fake("slowexe", "sleep 2\n");
    OSExecSetWaitLimits(100, 100);
    const auto start = std::chrono::steady_clock::now();
    // The program sleeps for 2 seconds against limits of 100, so coming back sooner with 1 shows
    // that the call gave up waiting.
    EXPECT_EQ(k7qOSExecRun("slowexe", 0), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(OSExec, OnlyWebAndMailLinksReachTheOpener) {
    Fake("xdg-open");
    struct Case {
        const char* text;
        int result;
    };
    const Case cases[] = {
        {"https://example.org/a b?c=\"d\"", 0}, {"HTTP://example.org", 0}, {"mailto:a@example.org", 0},
        {"file:///etc/passwd", 1},              {"steam://run/1", 1},      {"/usr/bin/xterm", 1},
        {"javascript:alert(1)", 1},             {"httpx://x", 1},
    };
    for (const Case& c : cases) {
        // A log left by the previous case would make Ran answer true for a refused link.
        fs::remove(dir_ / "xdg-open.log");
        EXPECT_EQ(k7qOSExecRun(c.text, 0), c.result) << c.text;
        if (c.result == 0) {
            const std::vector<std::string> log = Log("xdg-open");
            // Three lines are the link, the stdin line and the fd77 line. A link that had been
            // split at its space would give more.
            ASSERT_EQ(log.size(), 3u) << c.text;
            EXPECT_EQ(log[0], c.text);
        } else {
            EXPECT_FALSE(Ran("xdg-open")) << c.text;
        }
    }
    // The opener does run here, but its exit code of 4 turns the answer into a failure.
    Fake("xdg-open", "exit 4\n");
    EXPECT_EQ(k7qOSExecRun("http://example.org", 0), 1);
}

TEST_F(OSExec, RunOrOpenUrlFallsBackToTheUrl) {
    Fake("xdg-open");
    Fake("toolexe");
    EXPECT_EQ(k7qOSExecRunOrOpenUrl("toolexe x", "https://example.org", 0), 0);
    EXPECT_TRUE(Ran("toolexe"));
    EXPECT_FALSE(Ran("xdg-open"));
    EXPECT_EQ(k7qOSExecRunOrOpenUrl("missingexe", "https://example.org", 0), 0);
    EXPECT_EQ(Log("xdg-open").front(), "https://example.org");
    // Removing the log lets the Ran check below prove that a bad URL also keeps the program from
    // starting.
    fs::remove(dir_ / "toolexe.log");
    // The URL rule is case-sensitive and refuses before anything runs.
    EXPECT_EQ(k7qOSExecRunOrOpenUrl("toolexe", "HTTPS://example.org", 1), 1);
    EXPECT_EQ(k7qOSExecRunOrOpenUrl("toolexe", "mailto:a@b", 1), 1);
    EXPECT_FALSE(Ran("toolexe"));
    EXPECT_EQ(k7qOSExecRunOrOpenUrl(nullptr, nullptr, 0), 1);
    EXPECT_EQ(k7qOSExecRunOrOpenUrl("toolexe", nullptr, 0), 0);
}

}  // namespace
