// Throughput of our FTP client against curl, both talking to the same local
// vsftpd in the same run: one large file and many small files, each way; then
// the large file uploaded over TLS (a vsftpd that requires it) against
// curl --ssl-reqd.
//
//   ftp_bench [--large-mib N] [--small-count N] [--small-kib N] [--reps N]
//             [--curl-per-file-reps N] [--large-only | --small-only | --tls-only]
//
// Every timed run starts from the same state (target files removed, dirty
// pages written back with sync()), is timed with steady_clock, and is checked
// afterwards (size and checksum of every file).  The table shows the median of
// the repetitions.  Needs root (vsftpd logs in a system account).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Reporter.h"
#include "support/FtpServers.h"
#include "support/TempDir.h"
#include "transport/FtpClient.h"
#include "transport/FtpListing.h"
#include "transport/HostFileStore.h"

// Passed to posix_spawnp in Run so that each curl gets this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// These defaults hold unless a flag is given, and main clamps every numeric flag to at least 1.
// large, small and tls choose the sections to run. When large and small are both false, Main goes
// straight to TlsUpload.
struct Options {
    int largeMib = 256;
    int smallCount = 200;
    int smallKib = 10;
    int reps = 3;
    // Per-file curl runs happen only in repetitions where rep < curlPerFileReps. With reps 3 and
    // this value 1, only the first repetition runs them.
    int curlPerFileReps = 1;  // one curl per file is slow (a logon each): fewer repetitions
    bool large = true, small = true, tls = true;
};

// --- files ------------------------------------------------------------------

// Pseudo-random bytes (xorshift64*), different for every seed.
void WriteRandomFile(const std::string& path, uint64_t bytes, uint64_t seed) {
    // O_TRUNC makes a re-run over an existing file leave exactly `bytes` bytes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    std::vector<uint64_t> block(1 << 17);  // 1 MiB
    // The +1 keeps seed 0 from giving a zero state, which a xorshift step would never leave. Main
    // uses seed 1 for the large file and 100+i for small file i, so their contents differ.
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    uint64_t left = bytes;
    while (left > 0) {
        for (uint64_t& word : block) {
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            word = state * 0x2545F4914F6CDD1Dull;
        }
        // The whole block is refilled on each pass, and the last pass writes only its first n
        // bytes. Example: 10 KiB means one pass writing 10240 bytes; 256 MiB means 256 full
        // passes.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size() * sizeof(uint64_t)));
        // A return below n, including -1, is treated as failure, and the descriptor is closed
        // before throwing.
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        left -= n;
    }
    // close is checked because errors from deferred writes can surface there.
    if (::close(fd) != 0) throw std::runtime_error("cannot write " + path);
}

// The defaulted == compares size and sum together, so VerifyFolder notices both a file of the
// wrong length and changed bytes.
struct Digest {
    uint64_t size = 0;
    uint64_t sum = 0;
    bool operator==(const Digest&) const = default;
};

// Size and a 64-bit checksum of the file's bytes; size UINT64_MAX when unreadable.
Digest DigestOf(const std::string& path) {
    Digest d;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // An unreadable file gets size UINT64_MAX, so in VerifyFolder a missing or unreadable file
    // fails its comparison.
    if (fd < 0) return {UINT64_MAX, 0};
    std::vector<unsigned char> buffer(1 << 20);
    uint64_t h = 0xCBF29CE484222325ull;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            ::close(fd);
            return {UINT64_MAX, 0};
        }
        if (n == 0) break;
        // Whole 8-byte words, in native byte order, counted from the start of each chunk read, are
        // hashed first. The remaining bytes of the chunk are folded in one at a time.
        size_t i = 0;
        for (; i + 8 <= static_cast<size_t>(n); i += 8) {
            uint64_t w;
            std::memcpy(&w, buffer.data() + i, 8);
            h = (h ^ w) * 0x100000001B3ull;
            // The shift-xor after each word mixes high bits back into the low ones before the next
            // multiply.
            h ^= h >> 29;
        }
        for (; i < static_cast<size_t>(n); ++i) h = (h ^ buffer[i]) * 0x100000001B3ull;
        d.size += static_cast<uint64_t>(n);
    }
    ::close(fd);
    d.sum = h;
    return d;
}

void RemoveFilesIn(const fs::path& folder) {
    // Each entry is removed but the folder itself is kept, so the fixture's paths stay valid from
    // run to run.
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
}

// --- curl ---------------------------------------------------------------------

// Runs argv (found on PATH), stdout to outFile, stderr appended to errFile; the exit code.
int Run(const std::vector<std::string>& argv, const std::string& outFile, const std::string& errFile) {
    // stdin comes from /dev/null. stdout is truncated, so the -w file holds only this invocation's
    // lines. stderr is appended, so ErrText shows the messages of every curl run so far.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<char*> args;
    // posix_spawnp takes non-const char pointers. The strings stay owned by argv, which outlives
    // the call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number instead of setting errno, hence strerror(rc).
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    int status = 0;
    // A wait interrupted by a signal is retried; any other failure throws.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    // A child killed by a signal yields -1, which callers treat like any non-zero exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// --- the bench ---------------------------------------------------------------

struct Fixture {
    // tlsCertificate: a server that requires TLS (see VsftpdServer), spoken to
    // over TLS by both sides.
    explicit Fixture(const std::string& tlsCertificate = {}) : server(tlsCertificate), tls(!tlsCertificate.empty()) {}

    // Declared first, so it is built first, from tlsCertificate. tls is true whenever a
    // certificate path is given.
    pv::test::VsftpdServer server;
    bool tls;
    // The temporary folder holding the local in and out folders and curl's side files: times,
    // errors and the batch config.
    pv::test::TempDir scratch;
    // Empty until Main or TlsUpload sets them. remoteUp and remoteDown lie inside the server's
    // root.
    fs::path localIn, localOut, remoteUp, remoteDown;
    std::string bigName = "big.bin";
    std::vector<std::string> smallNames;
    Digest bigDigest;
    // Indexed in step with smallNames.
    std::vector<Digest> smallDigests;
    pv::NullReporter reporter;

    // The user:password form that curl's -u takes.
    std::string CurlUser() const { return server.User() + ":" + server.Password(); }
    std::string Url(const std::string& path) const {
        // curl always addresses the loopback address; path is expected to start with a slash.
        return "ftp://127.0.0.1:" + std::to_string(server.Port()) + path;
    }
    // One file shared by all curl calls, appended to by Run.
    std::string ErrFile() const { return scratch / "curl-errors.txt"; }
    std::string ErrText() const { return pv::test::ReadWholeFile(ErrFile()); }
};

// Seconds of one timed run: the whole of it, and the part that moved file
// bytes (our MoveFile calls; curl's total less its time before the transfer,
// which holds connecting and logging on).
struct Timing {
    // Set by Timed around the runner alone.
    double whole = 0;
    // Summed with += by the runners, starting from 0 in each new Timing.
    double transfer = 0;
};

using Action = std::function<void()>;
using Runner = std::function<void(Timing&)>;

// Prepares, syncs, times one run, verifies.
Timing Timed(const Action& prepare, const Runner& run, const Action& verify) {
    // prepare runs before sync(), so its removals are written back too and none of that work falls
    // into the timed span.
    prepare();
    ::sync();
    Timing t;
    const auto start = Clock::now();
    // Only run is timed; verification happens after the clock has stopped.
    run(t);
    t.whole = std::chrono::duration<double>(Clock::now() - start).count();
    // A failed check throws out of Timed, and main turns that into exit code 1.
    verify();
    return t;
}

void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error("verification failed: " + what);
}

// Our client: logs on, moves each file, quits (the whole session is timed).
void OursSession(Fixture& f, const std::vector<std::string>& names, bool get, Timing& t) {
    // A new client each session, so every timed run pays its own logon, as each curl invocation
    // does.
    pv::FtpListingTable listings;
    pv::FtpClientSettings settings;
    settings.verifyTls = false;  // the test certificate is self-signed
    pv::CFtpClient client(f.reporter, settings, listings);
    pv::HostFileStore host;
    // tls comes from the fixture, so in the TLS fixture our client also speaks TLS.
    pv::FtpLogonParameters logon{.host = f.server.Host(), .port = f.server.Port(), .user = f.server.User(),
                                 .password = f.server.Password(), .tls = f.tls};
    if (const pv::Status status = client.LogOn(logon); !status.ok())
        throw std::runtime_error("our client cannot log on: " + status.message());
    for (const std::string& name : names) {
        // Uploads go to /up and downloads come from /down. The local side is localIn for uploads
        // and localOut for downloads.
        const std::string remote = get ? "/down/" + name : "/up/" + name;
        const std::string local = ((get ? f.localOut : f.localIn) / name).string();
        // Only the MoveFile call adds to transfer. Logon and Quit count only in whole.
        const auto start = Clock::now();
        if (const pv::Status moved = client.MoveFile(remote, host, pv::Location::ParseWithoutPathChecks(local), get); !moved.ok())
            throw std::runtime_error("our client failed on " + name + ": " + moved.message());
        t.transfer += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // Quit stays inside the timed session.
    client.Quit();
}

// curl's own account of one invocation: the sum over its transfers of
// time_total - time_pretransfer.
double CurlTransferSeconds(const std::string& writeOut) {
    // Sums each line's pair until extraction fails. Example: lines "0.012 0.530" and "0.004 0.020"
    // give 0.518 + 0.016 = 0.534 s.
    double sum = 0;
    std::istringstream in(pv::test::ReadWholeFile(writeOut));
    double pre = 0, total = 0;
    while (in >> pre >> total) sum += total - pre;
    return sum;
}

// curl prints this line once per transfer, so a -K batch gives one line per file.
const char* const kWriteOut = "%{time_pretransfer} %{time_total}\n";

void CurlOne(Fixture& f, const std::string& name, bool get, Timing& t) {
    // The same file on every call; Run truncates it, so only this call's line is read back.
    const std::string writeOut = f.scratch / "curl-times.txt";
    std::vector<std::string> argv{"curl", "-sS", "-u", f.CurlUser(), "-w", kWriteOut};
    // --insecure matches our client's verifyTls = false for the self-signed test certificate.
    if (f.tls) argv.insert(argv.end(), {"--ssl-reqd", "--insecure"});
    if (get) {
        // -o downloads to the local out folder; -T uploads from the local in folder.
        argv.insert(argv.end(), {"-o", (f.localOut / name).string(), f.Url("/down/" + name)});
    } else {
        argv.insert(argv.end(), {"-T", (f.localIn / name).string(), f.Url("/up/" + name)});
    }
    if (Run(argv, writeOut, f.ErrFile()) != 0) throw std::runtime_error("curl failed on " + name + ":\n" + f.ErrText());
    // In the per-file loop this adds each file's time to the same Timing.
    t.transfer += CurlTransferSeconds(writeOut);
}

// All small files in one curl invocation (one control connection), through a
// config file so that the command line stays short.
void CurlBatch(Fixture& f, bool get, Timing& t) {
    const std::string config = f.scratch / "batch.curlrc";
    const std::string writeOut = f.scratch / "curl-times.txt";
    std::string text;
    // Each url is paired with its output or upload-file entry, so one curl process logs on once
    // and moves every file.
    for (const std::string& name : f.smallNames) {
        if (get) {
            text += "url = \"" + f.Url("/down/" + name) + "\"\noutput = \"" + (f.localOut / name).string() + "\"\n";
        } else {
            text += "upload-file = \"" + (f.localIn / name).string() + "\"\nurl = \"" + f.Url("/up/" + name) + "\"\n";
        }
    }
    pv::test::WriteWholeFile(config, text);
    // No TLS flags are added; only Main's plain fixture calls this.
    if (Run({"curl", "-sS", "-u", f.CurlUser(), "-w", kWriteOut, "-K", config}, writeOut, f.ErrFile()) != 0)
        throw std::runtime_error("curl (one call) failed:\n" + f.ErrText());
    t.transfer += CurlTransferSeconds(writeOut);
}

void VerifyFolder(const fs::path& folder, const std::vector<std::string>& names, const std::vector<Digest>& digests,
                  const std::string& what) {
    // Entries are counted so that leftover or missing files fail even when every named file
    // matches.
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    Check(count == names.size(), what + ": " + std::to_string(count) + " files, expected " +
                                     std::to_string(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        Check(DigestOf((folder / names[i]).string()) == digests[i], what + ": " + names[i] + " differs");
}

// bytes is the payload of one run and gives the MB/s figures. ours and curl hold one Timing per
// timed run.
struct Case {
    std::string name;
    uint64_t bytes = 0;
    std::vector<Timing> ours, curl;
};

// field chooses whole or transfer. Example: 1.2, 0.9, 1.0 sort to 0.9, 1.0, 1.2, so the median is
// 1.0. With four runs it is the mean of the middle two; with none it is 0.
double MedianOf(const std::vector<Timing>& runs, double Timing::*field) {
    std::vector<double> v;
    for (const Timing& t : runs) v.push_back(t.*field);
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    if (n == 0) return 0;
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrintTable(const char* title, const std::vector<Case>& cases, double Timing::*field) {
    std::printf("\n%s\n%-40s %9s %9s %9s %9s %10s\n", title, "case", "ours s", "ours MB/s", "curl s", "curl MB/s",
                "ours/curl");
    // 91 is the header's width: 40 plus four 10-wide columns plus 11.
    std::printf("%s\n", std::string(91, '-').c_str());
    for (const Case& c : cases) {
        const double mb = static_cast<double>(c.bytes) / 1e6;
        // The ratio of times curl/ours equals our throughput over curl's. Example: 256 MiB (268.4
        // MB), ours 2.0 s, curl 2.5 s gives 134.2 MB/s, 107.4 MB/s and 1.25x.
        const double ours = MedianOf(c.ours, field), curl = MedianOf(c.curl, field);
        std::printf("%-40s %9.3f %9.1f %9.3f %9.1f %9.2fx\n", c.name.c_str(), ours, mb / ours, curl, mb / curl,
                    curl / ours);
    }
}

// Per-file curl runs can be fewer than our runs, so the two sides of a row may differ in count.
void PrintRuns(const std::vector<Case>& cases) {
    std::printf("\nevery run, whole seconds (ours | curl):\n");
    for (const Case& c : cases) {
        std::printf("  %-40s", c.name.c_str());
        for (const Timing& t : c.ours) std::printf(" %.3f", t.whole);
        std::printf(" |");
        for (const Timing& t : c.curl) std::printf(" %.3f", t.whole);
        std::printf("\n");
    }
}

// The 1, 5 and 15 minute load averages: the machine's other work, beside a ratio.
std::string LoadAverage() {
    // The first three fields of /proc/loadavg.
    std::istringstream in(pv::test::ReadWholeFile("/proc/loadavg"));
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The large file up over TLS: our client (AUTH TLS, PBSZ 0, PROT P, the data
// connection resuming the control connection's session) against
// curl --ssl-reqd, on a vsftpd that requires TLS on both connections.
void TlsUpload(const Options& o) {
    // Declared before the fixture, so it is destroyed after it and the certificate outlives the
    // server.
    pv::test::TempDir certificateFolder;
    Fixture f(pv::test::MakeTestCertificate(certificateFolder.Path()));
    f.localIn = f.scratch.Path() / "in";
    f.remoteUp = f.server.Root() / "up";
    fs::create_directories(f.localIn);
    fs::create_directories(f.remoteUp);
    f.server.HandRootToUser();
    // largeMib << 20 bytes: 256 gives 268435456.
    const uint64_t bytes = static_cast<uint64_t>(o.largeMib) << 20;
    // Seed 1, as in Main, so the content matches the plain large-file runs.
    WriteRandomFile((f.localIn / f.bigName).string(), bytes, 1);
    f.bigDigest = DigestOf((f.localIn / f.bigName).string());
    const std::vector<std::string> big{f.bigName};
    Case up{"1 x " + std::to_string(o.largeMib) + " MiB upload over TLS", bytes, {}, {}};
    auto clearUp = [&] { RemoveFilesIn(f.remoteUp); };
    auto verify = [&] { VerifyFolder(f.remoteUp, big, {f.bigDigest}, "TLS upload"); };
    std::printf("\nTLS: vsftpd on 127.0.0.1:%d requiring TLS (session reuse on data connections)\n", f.server.Port());
    for (int rep = 0; rep < o.reps; ++rep) {
        std::printf("TLS repetition %d of %d...\n", rep + 1, o.reps);
        std::fflush(stdout);
        const Runner ours = [&](Timing& t) { OursSession(f, big, false, t); };
        const Runner curl = [&](Timing& t) { CurlOne(f, f.bigName, false, t); };
        // Who goes first alternates by repetition, as Main's oursFirst does.
        if (rep % 2 == 0) up.ours.push_back(Timed(clearUp, ours, verify));
        up.curl.push_back(Timed(clearUp, curl, verify));
        if (rep % 2 != 0) up.ours.push_back(Timed(clearUp, ours, verify));
    }
    // Removes the last uploaded copy so the server root is left empty.
    clearUp();
    PrintTable("FTP over TLS, whole runs (logon and TLS handshakes included; curl --ssl-reqd):", {up}, &Timing::whole);
    PrintRuns({up});
    // Curl's median time over ours gives our throughput as a share of curl's, compared with 0.9.
    const double ratio = MedianOf(up.curl, &Timing::whole) / MedianOf(up.ours, &Timing::whole);
    std::printf("\nTLS upload: %.2f of curl --ssl-reqd's throughput (target at least 0.90): %s; load average %s\n",
                ratio, ratio >= 0.9 ? "met" : "MISSED", LoadAverage().c_str());
}

int Main(const Options& o) {
    // Checked before anything is created; the exit code 2 matches a usage error.
    if (::geteuid() != 0) {
        std::fprintf(stderr, "ftp_bench needs root (vsftpd logs in a system account)\n");
        return 2;
    }
    // With --tls-only the plain fixture and its input files are never made.
    if (!o.large && !o.small) {
        if (o.tls) TlsUpload(o);
        return 0;
    }
    // An empty certificate means a plain FTP server with tls false.
    Fixture f;
    f.localIn = f.scratch.Path() / "in";
    f.localOut = f.scratch.Path() / "out";
    f.remoteUp = f.server.Root() / "up";
    f.remoteDown = f.server.Root() / "down";
    fs::create_directories(f.localIn);
    fs::create_directories(f.localOut);
    fs::create_directories(f.remoteUp);
    fs::create_directories(f.remoteDown);

    const uint64_t largeBytes = static_cast<uint64_t>(o.largeMib) << 20;
    const uint64_t smallBytes = static_cast<uint64_t>(o.smallKib) << 10;
    std::printf("vsftpd on 127.0.0.1:%d (its logon runs PAM, which costs a noticeable share of a session)\n",
                f.server.Port());
    std::printf("generating %d MiB + %d x %d KiB of input...\n", o.largeMib, o.smallCount, o.smallKib);
    std::fflush(stdout);
    // Each input is copied into the server's down folder, so downloads have a source. Its digest
    // is taken from the local copy.
    if (o.large) {
        WriteRandomFile((f.localIn / f.bigName).string(), largeBytes, 1);
        f.bigDigest = DigestOf((f.localIn / f.bigName).string());
        fs::copy_file(f.localIn / f.bigName, f.remoteDown / f.bigName);
    }
    if (o.small) {
        for (int i = 0; i < o.smallCount; ++i) {
            char name[32];
            // Names run small0000.bin, small0001.bin and so on. Seeds 100+i keep them apart from
            // each other and from the large file's seed 1.
            std::snprintf(name, sizeof name, "small%04d.bin", i);
            f.smallNames.push_back(name);
            WriteRandomFile((f.localIn / name).string(), smallBytes, 100 + static_cast<uint64_t>(i));
            f.smallDigests.push_back(DigestOf((f.localIn / name).string()));
            fs::copy_file(f.localIn / name, f.remoteDown / name);
        }
    }
    // Called only after every file and folder exists.
    f.server.HandRootToUser();

    const std::vector<std::string> big{f.bigName};
    auto clearUp = [&] { RemoveFilesIn(f.remoteUp); };
    auto clearOut = [&] { RemoveFilesIn(f.localOut); };
    auto verifyBigUp = [&] { VerifyFolder(f.remoteUp, big, {f.bigDigest}, "large upload"); };
    auto verifyBigDown = [&] { VerifyFolder(f.localOut, big, {f.bigDigest}, "large download"); };
    auto verifySmallUp = [&] { VerifyFolder(f.remoteUp, f.smallNames, f.smallDigests, "small uploads"); };
    auto verifySmallDown = [&] { VerifyFolder(f.localOut, f.smallNames, f.smallDigests, "small downloads"); };

    // Example: 200 x 10240 bytes = 2048000 bytes per small-file run.
    const uint64_t smallTotal = smallBytes * static_cast<uint64_t>(o.smallCount);
    const std::string mib = std::to_string(o.largeMib) + " MiB";
    const std::string many = std::to_string(o.smallCount) + " x " + std::to_string(o.smallKib) + " KiB";
    Case bigUp{"1 x " + mib + " upload", largeBytes, {}, {}};
    Case bigDown{"1 x " + mib + " download", largeBytes, {}, {}};
    // The per-file rows time one curl per file, and the one-call rows time a single curl with -K.
    // Our side is the same session for both.
    Case smallUp{many + " upload, curl per file", smallTotal, {}, {}};
    Case smallUpBatch{many + " upload, curl one call", smallTotal, {}, {}};
    Case smallDown{many + " download, curl per file", smallTotal, {}, {}};
    Case smallDownBatch{many + " download, curl one call", smallTotal, {}, {}};

    for (int rep = 0; rep < o.reps; ++rep) {
        std::printf("repetition %d of %d...\n", rep + 1, o.reps);
        std::fflush(stdout);
        // Alternate who goes first, so neither always meets the other's leftovers.
        const bool oursFirst = rep % 2 == 0;
        // prepare runs before each side, so each one starts with an empty target folder.
        auto both = [&](Case& c, const Runner& ours, const Runner& curl, const Action& prepare, const Action& verify) {
            if (oursFirst) c.ours.push_back(Timed(prepare, ours, verify));
            c.curl.push_back(Timed(prepare, curl, verify));
            if (!oursFirst) c.ours.push_back(Timed(prepare, ours, verify));
        };
        if (o.large) {
            both(bigUp, [&](Timing& t) { OursSession(f, big, false, t); },
                 [&](Timing& t) { CurlOne(f, f.bigName, false, t); }, clearUp, verifyBigUp);
            both(bigDown, [&](Timing& t) { OursSession(f, big, true, t); },
                 [&](Timing& t) { CurlOne(f, f.bigName, true, t); }, clearOut, verifyBigDown);
        }
        if (o.small) {
            both(smallUpBatch, [&](Timing& t) { OursSession(f, f.smallNames, false, t); },
                 [&](Timing& t) { CurlBatch(f, false, t); }, clearUp, verifySmallUp);
            both(smallDownBatch, [&](Timing& t) { OursSession(f, f.smallNames, true, t); },
                 [&](Timing& t) { CurlBatch(f, true, t); }, clearOut, verifySmallDown);
            // Only curl is timed here, always in the same order, and only in the first
            // curlPerFileReps repetitions.
            if (rep < o.curlPerFileReps) {
                smallUp.curl.push_back(Timed(clearUp, [&](Timing& t) {
                    for (const std::string& n : f.smallNames) CurlOne(f, n, false, t);
                }, verifySmallUp));
                smallDown.curl.push_back(Timed(clearOut, [&](Timing& t) {
                    for (const std::string& n : f.smallNames) CurlOne(f, n, true, t);
                }, verifySmallDown));
            }
        }
    }
    // Leaves both target folders empty once the runs are done.
    clearUp();
    clearOut();
    // Our side of the per-file rows is the same single session.
    smallUp.ours = smallUpBatch.ours;
    smallDown.ours = smallDownBatch.ours;

    std::vector<Case> cases;
    if (o.large) cases.insert(cases.end(), {bigUp, bigDown});
    if (o.small) cases.insert(cases.end(), {smallUp, smallUpBatch, smallDown, smallDownBatch});
    // min(reps, curlPerFileReps) is how many per-file curl runs were taken.
    std::printf("\nOur client: one session per run (logon, then TYPE I + PASV + STOR/RETR per file, QUIT).\n"
                "curl: a new process, connection and logon per invocation.  Medians of %d runs (curl per\n"
                "file: %d); every file checked by size and checksum after every run.  MB = 10^6 bytes;\n"
                "ours/curl is the throughput ratio, above 1 means ours is faster.\n",
                o.reps, std::min(o.reps, o.curlPerFileReps));
    PrintTable("Whole runs (process start, connect and logon included):", cases, &Timing::whole);
    if (o.large) {
        // For small files the two sides split a transfer differently (curl counts PASV and the data
        // connection before its transfer starts, we count them in MoveFile), so only the large file.
        PrintTable("Large file, transfer only (logon left out: our MoveFile; curl's time_total - time_pretransfer):",
                   {bigUp, bigDown}, &Timing::transfer);
    }
    PrintRuns(cases);
    if (o.large) {
        const double up = MedianOf(bigUp.curl, &Timing::whole) / MedianOf(bigUp.ours, &Timing::whole);
        const double down = MedianOf(bigDown.curl, &Timing::whole) / MedianOf(bigDown.ours, &Timing::whole);
        // The slower of the two directions decides whether the target is met.
        const double worst = std::min(up, down);
        std::printf("\nlarge file, worse direction (whole runs): %.2f of curl's throughput (target at least 0.90): %s\n",
                    worst, worst >= 0.9 ? "met" : "MISSED");
    }
    // The TLS section starts its own server and files after the plain tables.
    if (o.tls) TlsUpload(o);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Non-numeric input gives atoi 0, which is raised to 1, as is any value below 1.
        auto next = [&]() -> int {
            // A flag at the end with no number throws, and the catch below returns 2.
            if (i + 1 >= argc) throw std::runtime_error(arg + " needs a number");
            return std::max(1, std::atoi(argv[++i]));
        };
        try {
            // Giving both --large-only and --small-only clears both sections and acts like
            // --tls-only.
            if (arg == "--large-mib") o.largeMib = next();
            else if (arg == "--small-count") o.smallCount = next();
            else if (arg == "--small-kib") o.smallKib = next();
            else if (arg == "--reps") o.reps = next();
            else if (arg == "--curl-per-file-reps") o.curlPerFileReps = next();
            else if (arg == "--large-only") o.small = false;
            else if (arg == "--small-only") o.large = false;
            else if (arg == "--tls-only") o.large = o.small = false;
            else {
                // Any unknown argument prints the usage and returns 2.
                std::fprintf(stderr, "usage: ftp_bench [--large-mib N] [--small-count N] [--small-kib N] [--reps N]\n"
                             "                 [--curl-per-file-reps N] [--large-only | --small-only | --tls-only]\n");
                return 2;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
    }
    try {
        // Failures in setup, curl or verification reach here as exceptions and give exit code 1.
        return Main(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ftp_bench: %s\n", e.what());
        return 1;
    }
}
