/*
 * Runs headless chromium on a local file and collects what it prints, together with the tail of
 * its own log. RunChromium does the work: it spawns the browser from an argument vector in a fresh
 * scratch folder that also serves as its home, with stdout and stderr sent to files. WaitForGroup
 * then polls it up to the limit and kills its process group. RenderInChromium and
 * ScreenshotInChromium differ only in the options passed, and the screenshot variant also checks
 * that the PNG appeared. FileUrl builds the URL that each run ends with.
 */
#include "support/Browser.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/TempDir.h"

// The process environment, copied by BrowserEnvironment.
extern char** environ;

namespace pv::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string Tail(const std::string& text, size_t bytes) {
    // Keeps only the last bytes of long text, so details stay short.
    return text.size() <= bytes ? text : text.substr(text.size() - bytes);
}

// Our environment with HOME pointing into the scratch folder: whatever the
// browser keeps under the home folder goes away with the scratch folder.
std::vector<std::string> BrowserEnvironment(const std::string& home) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Every existing HOME entry is dropped so that the environment holds exactly one HOME, the
        // one added below.
        if (entry.rfind("HOME=", 0) == 0) continue;
        environment.push_back(entry);
    }
    environment.push_back("HOME=" + home);
    return environment;
}

// Waits for the browser until the limit; then kills its group.  Stray
// helpers left in the group after the browser itself ended are killed too.
// Returns the wait status, or -1 when the limit passed.
int WaitForGroup(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        // Polls without blocking every 20 ms; EINTR just loops again, while other waitpid errors
        // return -1 with nothing killed.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
    ::kill(-pid, SIGKILL);  // ESRCH when the group is gone already
    return status;
}

}  // namespace

std::string FileUrl(const std::string& absolutePath) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : absolutePath) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

namespace {

// Runs the browser on the file with the given last options (what it makes
// of the page); what it prints goes to the page's dom.
RenderedPage RunChromium(const std::string& absolutePath, const std::vector<std::string>& options,
                         std::chrono::milliseconds limit) {
    RenderedPage page;
    // Checked before spawning so that a missing browser gives the absent outcome, which tests
    // skip, instead of failed.
    if (::access(kChromiumPath, X_OK) != 0) {
        page.outcome = RenderedPage::Outcome::absent;
        page.details = std::string(kChromiumPath) + " is not installed (scripts/install-deps installs it)";
        return page;
    }
    TempDir scratch;
    const std::string profile = scratch / "profile";
    const std::string domFile = scratch / "dom.html";
    const std::string logFile = scratch / "browser.log";
    fs::create_directory(profile);

    const std::vector<std::string> argv = {kChromiumPath,
                                           "--headless",
                                           "--no-sandbox",
                                           "--disable-gpu",
                                           "--disable-quic",
                                           "--no-first-run",
                                           "--disable-background-networking",
                                           "--disable-component-update",
                                           "--disable-sync",
                                           "--user-data-dir=" + profile};
    // Fixed flags first, then the caller's options, with the URL always last.
    std::vector<std::string> arguments = argv;
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(FileUrl(absolutePath));
    std::vector<char*> args;
    // posix_spawn wants char*; the pointers stay valid because arguments lives until the function
    // returns.
    for (const auto& a : arguments) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> environment = BrowserEnvironment(scratch.Path().string());
    std::vector<char*> env;
    for (auto& e : environment) env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin is empty, stdout becomes the document file and stderr the log.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, domFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, scratch.Path().c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);  // a group of its own, so its helpers can be ended with it
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno; the outcome stays at its
    // default, failed.
    const int spawned = posix_spawn(&pid, kChromiumPath, &actions, &attributes, args.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        page.details = std::string("cannot start ") + kChromiumPath + ": error " + std::to_string(spawned);
        return page;
    }

    const int status = WaitForGroup(pid, limit);
    // Both files are read even after a timeout, so the details carry the browser's last words.
    page.dom = ReadWholeFile(domFile);
    const std::string log = Tail(ReadWholeFile(logFile), 4000);
    if (status < 0) {
        page.details = "chromium did not finish within " + std::to_string(limit.count()) + " ms\n" + log;
        return page;
    }
    // Only the first option is checked: in --dump-dom mode empty output counts as failure, while a
    // screenshot run may print nothing.
    const bool printsDocument = options.front() == "--dump-dom";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || (printsDocument && page.dom.empty())) {
        page.details = (WIFEXITED(status) ? "chromium exited with " + std::to_string(WEXITSTATUS(status))
                                          : "chromium ended by signal " + std::to_string(WTERMSIG(status))) +
                       (printsDocument && page.dom.empty() ? ", printing no document\n" : "\n") + log;
        return page;
    }
    page.outcome = RenderedPage::Outcome::rendered;
    return page;
}

}  // namespace

RenderedPage RenderInChromium(const std::string& absolutePath, std::chrono::milliseconds limit) {
    return RunChromium(absolutePath, {"--dump-dom"}, limit);
}

RenderedPage ScreenshotInChromium(const std::string& absolutePath, const std::string& pngPath,
                                  std::chrono::milliseconds limit) {
    std::error_code ignored;
    // Removes any earlier picture so that a stale file cannot pass the check below; a missing file
    // is not an error.
    fs::remove(pngPath, ignored);
    RenderedPage shot = RunChromium(
        absolutePath, {"--hide-scrollbars", "--window-size=1024,900", "--screenshot=" + pngPath}, limit);
    // A clean exit without the PNG still fails, and the reason is put in front of any existing
    // details.
    if (shot.outcome == RenderedPage::Outcome::rendered && !fs::is_regular_file(pngPath)) {
        shot.outcome = RenderedPage::Outcome::failed;
        shot.details = "chromium wrote no screenshot to " + pngPath + "\n" + shot.details;
    }
    return shot;
}

}  // namespace pv::test
