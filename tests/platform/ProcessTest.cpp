/*
 * Tests RunProcess and CommandForScript. RunProcess is checked on how a program ended (exit code
 * or signal), on passing arguments without a shell, and on redirecting output to files. It is also
 * checked on starting in a working folder found without regard to case, and on the status code for
 * each kind of start failure. Time limits must stop the program and its children, escalating to
 * SIGKILL when SIGTERM is ignored. CommandForScript must send .bat and .cmd files to /bin/sh, and
 * the test then runs one such file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Process.h"
#include "support/TempDir.h"

namespace pv::platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Runs the script through /bin/sh -c so a test can use shell syntax, passing the options through
// unchanged.
ProcessResult Shell(const std::string& script, const ProcessOptions& options = {}) {
    return RunProcess({"/bin/sh", "-c", script}, options);
}

TEST(RunProcess, ReportsHowTheProgramEnded) {
    struct Case {
        const char* script;
        int exitCode;
        int signal;
    };
    // "kill -TERM $$" makes the shell signal itself, so no exit code is reported (-1) and the
    // signal is SIGTERM. 255 is the largest exit code.
    const Case cases[] = {{"exit 0", 0, 0}, {"exit 3", 3, 0}, {"exit 255", 255, 0}, {"kill -TERM $$", -1, SIGTERM}};
    for (const auto& c : cases) {
        const ProcessResult result = Shell(c.script);
        EXPECT_TRUE(result.status.ok()) << c.script << ": " << result.status.message();
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.script;
        EXPECT_EQ(result.signal, c.signal) << c.script;
    }
}

TEST(RunProcess, PassesArgumentsVerbatim) {
    test::TempDir dir;
    // Each argument holds quotes, shell metacharacters, a glob, a backslash or nothing at all.
    // printf wraps each one in brackets, so any shell expansion, split or dropped empty argument
    // would change the output.
    const std::vector<std::string> args = {"a b", "it's", "\"quoted\"", "x;rm -rf y", "$(id)", "`id`", "*", "", "\\"};
    std::vector<std::string> argv = {"printf", "[%s]\\n"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.stdoutFile = dir / "out.txt";
    const ProcessResult result = RunProcess(argv, options);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(result.exitCode, 0);
    std::string expected;
    for (const auto& arg : args) expected += "[" + arg + "]\n";
    EXPECT_EQ(test::ReadWholeFile(dir / "out.txt"), expected);
}

TEST(RunProcess, RedirectsOutputAndStartsInTheWorkingFolder) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "Work");
    ProcessOptions options;
    // The folder was made as "Work" but is asked for as "work".
    options.workingDir = dir / "work";  // found without regard to case
    options.stdoutFile = dir / "out.txt";
    options.stderrFile = dir / "err.txt";
    // pwd shows where the program started. "read x" finds no input, so "no-input" is printed.
    // here.txt is written relative to the working folder.
    const ProcessResult result = Shell("pwd; echo oops >&2; echo made > here.txt; read x || echo no-input", options);
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    // canonical resolves any symlink in the temporary path, since pwd prints the resolved folder.
    const std::string work = std::filesystem::canonical(dir / "Work").string();
    EXPECT_EQ(test::ReadWholeFile(dir / "out.txt"), work + "\nno-input\n");
    EXPECT_EQ(test::ReadWholeFile(dir / "err.txt"), "oops\n");
    EXPECT_EQ(test::ReadWholeFile(dir / "Work/here.txt"), "made\n");
}

TEST(RunProcess, OneFileTakesBothStreamsInOrder) {
    test::TempDir dir;
    ProcessOptions options;
    // Both streams go to the same file, and the lines must appear in the order the script wrote
    // them.
    options.stdoutFile = options.stderrFile = dir / "log.txt";
    ASSERT_TRUE(Shell("echo one; echo two >&2; echo three", options).status.ok());
    EXPECT_EQ(test::ReadWholeFile(dir / "log.txt"), "one\ntwo\nthree\n");
}

TEST(RunProcess, ReportsWhatCouldNotStart) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "not-executable", "exit 0\n");
    ProcessOptions missingFolder;
    missingFolder.workingDir = dir / "missing";
    ProcessOptions unmapped;
    unmapped.stdoutFile = "Q:\\logs\\out.txt";
    using Code = Status::Code;
    struct Case {
        std::vector<std::string> argv;
        ProcessOptions options;
        Code code;
    };
    // An empty argv and an unmapped drive path are invalid arguments. A program that is missing,
    // whether by bare name or by full path, is not found. A file without execute permission, or a
    // missing working folder, is an I/O error.
    const Case cases[] = {
        {{}, {}, Code::invalidArgument},
        {{"pressvane-no-such-program"}, {}, Code::notFound},
        {{dir / "no-such-program"}, {}, Code::notFound},
        {{dir / "not-executable"}, {}, Code::ioError},
        {{"/bin/sh", "-c", "exit 0"}, missingFolder, Code::ioError},
        {{"/bin/sh", "-c", "exit 0"}, unmapped, Code::invalidArgument},
    };
    for (const auto& c : cases) {
        const ProcessResult result = RunProcess(c.argv, c.options);
        EXPECT_EQ(result.status.code(), c.code) << (c.argv.empty() ? "" : c.argv[0]) << ": " << result.status.message();
        EXPECT_FALSE(result.status.message().empty());
    }
}

// Reads the state field, the third one, from /proc/<pid>/stat. An unreadable file means the
// process no longer exists. A zombie ("Z") also counts as gone.
bool IsGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    if (!(stat >> pidText >> name >> state)) return true;
    return state == "Z";  // killed, waiting for whoever adopted it to reap it
}

TEST(RunProcess, TimeOutStopsTheProgramAndWhatItStarted) {
    test::TempDir dir;
    ProcessOptions options;
    options.timeLimit = milliseconds(300);
    const std::string pidFile = dir / "grandchild.pid";
    const auto start = std::chrono::steady_clock::now();
    // "sh" becomes $0 and pidFile becomes $1. The background sleep's pid is saved, and wait keeps
    // the shell alive so the 300 ms limit fires.
    const ProcessResult result = RunProcess({"/bin/sh", "-c", "sleep 30 & echo $! > \"$1\"; wait", "sh", pidFile}, options);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(result.status.ok());
    EXPECT_TRUE(result.timedOut);
    EXPECT_NE(result.signal, 0);
    // Finishing well under the 30 s sleep shows the time limit did not wait for the grandchild.
    EXPECT_LT(elapsed, seconds(5));
    const pid_t grandchild = std::stoi(test::ReadWholeFile(pidFile));
    // Polls for up to 200 × 10 ms = 2 s for the grandchild to be killed.
    for (int i = 0; i < 200 && !IsGone(grandchild); ++i) std::this_thread::sleep_for(milliseconds(10));
    EXPECT_TRUE(IsGone(grandchild));
}

TEST(RunProcess, AProgramThatIgnoresTermIsKilled) {
    ProcessOptions options;
    options.timeLimit = milliseconds(200);
    const auto start = std::chrono::steady_clock::now();
    // trap '' TERM makes the shell ignore SIGTERM, so the run can only end by SIGKILL, which is
    // the signal expected below.
    const ProcessResult result = Shell("trap '' TERM; while :; do sleep 0.05; done", options);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(5));
}

TEST(RunProcess, AProgramWithinItsLimitIsNotStopped) {
    ProcessOptions options;
    // A 20 s limit against a script that exits at once must leave timedOut false and keep its exit
    // code of 7.
    options.timeLimit = seconds(20);
    const ProcessResult result = Shell("exit 7", options);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 7);
}

TEST(CommandForScript, HandsBatchFilesToTheShell) {
    using Argv = std::vector<std::string>;
    // .bat and .cmd are matched in any case and handed to /bin/sh. "after.Bat.sh" ends in .sh, so
    // it is run directly.
    EXPECT_EQ(CommandForScript("/s/after.bat", {"a b"}), (Argv{"/bin/sh", "/s/after.bat", "a b"}));
    EXPECT_EQ(CommandForScript("/s/AFTER.CMD"), (Argv{"/bin/sh", "/s/AFTER.CMD"}));
    EXPECT_EQ(CommandForScript("/s/after.Bat.sh", {"x"}), (Argv{"/s/after.Bat.sh", "x"}));
    EXPECT_EQ(CommandForScript("/usr/bin/convert", {"in", "out"}), (Argv{"/usr/bin/convert", "in", "out"}));
    // A name that is only the extension still counts as a batch file.
    EXPECT_EQ(CommandForScript(".bat"), (Argv{"/bin/sh", ".bat"}));
}

TEST(CommandForScript, RunsABatchFile) {
    test::TempDir dir;
    test::WriteWholeFile(dir / "After.BAT", "echo \"$1\" > \"$2\"\n");
    // The first argument contains "; ". It arrives in $1 whole, and the script writes it to the
    // file named in $2.
    const ProcessResult result = RunProcess(CommandForScript(dir / "After.BAT", {"moved; a.wav", dir / "out.txt"}));
    ASSERT_TRUE(result.status.ok()) << result.status.message();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(test::ReadWholeFile(dir / "out.txt"), "moved; a.wav\n");
}

}  // namespace
}  // namespace pv::platform
