/*
 * End-to-end tests that run the service binary once over temporary folders and check what it
 * delivers for audio on each route. Each test first describes its routes with Settings (and Route
 * for extra routes), places backdated inputs with Input, then calls Run, which starts the binary
 * with its output captured. The test then inspects the output folders, probes the delivered files
 * and searches the captured output for the lines it expects. Cart, TagBlock and WmaProfile build
 * the chunk and profile bytes that the inputs and settings need.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "audio/AudioFileHeader.h"
#include "support/AudioTestSupport.h"
#include "support/ChildProcess.h"
#include "support/FtpServers.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::Chunk;
using test::LE32;

// Builds a 2048-byte zero-filled buffer and writes each field in place, so unwritten bytes stay
// NUL. replace() swaps exactly text.size() bytes, so the length stays 2048 while every field fits.
// A title longer than 64 bytes would be cut by the "Desk" written at offset 68.
std::string Cart(const std::string& cutId, const std::string& title = "Budget, part 2") {
    std::string cart(2048, '\0');
    const auto put = [&cart](size_t offset, const std::string& text) { cart.replace(offset, text.size(), text); };
    put(0, "0101");
    put(4, title);
    put(68, "Desk");
    put(132, cutId);
    return cart;
}

// Wraps the description in CRLF-separated marker lines inside an ICMT chunk of a LIST/INFO chunk,
// the shape the MP3 test expects to come back as the description tag.
std::string TagBlock(const std::string& description) {
    const std::string block = "QMTGBEGN\r\nQMTGDESC:" + description + "\r\nQMTGENDL\r\n";
    return Chunk("LIST", "INFO" + Chunk("ICMT", block));
}

// A saved WMA profile (UTF-16LE with a byte-order mark) for one audio stream.
std::string WmaProfile(int formatTag, int channels, int rate, int bitRate) {
    // 16 bytes hold the eight hex digits and the NUL. For example, formatTag 353 gives "00000161",
    // which becomes the subtype GUID's first group.
    char subtype[16];
    std::snprintf(subtype, sizeof subtype, "%08X", static_cast<unsigned>(formatTag));
    // nAvgBytesPerSec is bitRate / 8, so 64000 bit/s gives 8000 bytes/s.
    const std::string text =
        "<profile version=\"589824\" storageformat=\"1\" name=\"Newsroom\" description=\"\">\r\n"
        " <streamconfig majortype=\"{73647561-0000-0010-8000-00AA00389B71}\" streamnumber=\"1\" bitrate=\"" +
        std::to_string(bitRate) + "\">\r\n  <wmmediatype subtype=\"{" + subtype +
        "-0000-0010-8000-00AA00389B71}\">\r\n   <waveformatex wFormatTag=\"" + std::to_string(formatTag) +
        "\" nChannels=\"" + std::to_string(channels) + "\" nSamplesPerSec=\"" + std::to_string(rate) +
        "\" nAvgBytesPerSec=\"" + std::to_string(bitRate / 8) +
        "\" nBlockAlign=\"2048\" wBitsPerSample=\"16\"/>\r\n  </wmmediatype>\r\n </streamconfig>\r\n</profile>\r\n";
    // The byte-order mark comes first. Each char is then followed by a zero byte, which is valid
    // UTF-16LE only because the profile text is plain ASCII.
    std::string profile = "\xFF\xFE";
    for (char c : text) profile += std::string{c, '\0'};
    return profile;
}

// wmav2, 64 kbit/s, 22.05 kHz mono.
std::string News64Profile() { return WmaProfile(353, 1, 22050, 64000); }

class AudioRelayRun : public ::testing::Test {
protected:
    // The Pressvane folder holds the settings file that Settings writes, and in/ and out/ are
    // route 0's folders.
    AudioRelayRun() {
        fs::create_directories(work / "Pressvane");
        fs::create_directories(work / "in");
        fs::create_directories(work / "out");
    }
    // mainKeys go to section [Pressvane].
    void Settings(const std::string& routeAndMore, const std::string& mainKeys = "") {
        // Route 0 is always written here, so callers append only its extra keys or further routes.
        // mainKeys go before [MoveFiles] so they land in the [Pressvane] section.
        test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                             "[Pressvane]\r\nLog=Yes\r\n" + mainKeys + "[MoveFiles]\r\nIn0=" + work.Folder() +
                                 "in/\r\nOut0=" + work.Folder() + "out/\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\n" +
                                 routeAndMore);
    }
    // Route n > 0 reads inN/ and delivers to outN/.
    std::string Route(int n, const std::string& keys) {
        // Makes inN/ and outN/ now, so they exist before Run. The returned keys must follow a
        // [MoveFiles] section, which Settings provides.
        const std::string i = std::to_string(n);
        fs::create_directories(work / ("in" + i));
        fs::create_directories(work / ("out" + i));
        return "In" + i + "=" + work.Folder() + "in" + i + "/\r\nOut" + i + "=" + work.Folder() + "out" + i +
               "/\r\nProcessDatFiles" + i + "=No\r\nScanTwice" + i + "=No\r\n" + keys;
    }
    void Input(const std::string& name, const std::string& bytes, const std::string& folder = "in/") {
        test::WriteWholeFile(work / (folder + name), bytes);
        // Each input's modification time is set one minute into the past before the run.
        fs::last_write_time(work / (folder + name), fs::file_time_type::clock::now() - 1min);
    }
    std::string Run(const std::vector<std::string>& environment = {}) {
        // "/PATH=" points the binary at the work folder, where it reads Pressvane/Pressvane.ini.
        // Its output goes to scratch/out.txt, which the tests search as the log.
        test::ChildProcess child({PRESSVANE_BIN, "/PATH=" + work.Folder(), "Once", "EasyExit", "/M"},
                                 scratch / "out.txt", environment);
        // A nonzero exit or a run over 120 s fails the test, but the captured output is still
        // returned for the assertions that follow.
        EXPECT_EQ(child.Wait(120s), 0);
        return test::ReadWholeFile(scratch / "out.txt");
    }
    // scratch is kept apart from work, so captured output and side files never sit in a folder the
    // service scans.
    test::TempDir work, scratch;
};

TEST_F(AudioRelayRun, Mp3RouteConvertsKeepsTagsAndNamesFromTheCart) {
    Settings("AudioFormat0=85\r\nAudioBitrate0=128000\r\n[Cart chunk]\r\nconvert-cart-to-chunk=Yes\r\n"
             "TargetName-from-CART=CUTID\r\n");
    // 44100 * 4 bytes is one second of 16-bit stereo at 44.1 kHz. The cart chunk carries cut ID
    // "CUT123", and the tag block a description.
    Input("budget.wav", test::PcmWav(2, 44100, 16, 44100 * 4, Chunk("cart", Cart("CUT123")), TagBlock("Budget story")));
    const std::string log = Run();
    // With TargetName-from-CART=CUTID the output takes the cart's cut ID as its name instead of
    // "budget".
    const std::string out = work / "out/CUT123.mp3";
    ASSERT_TRUE(fs::exists(out)) << log;
    auto probe = test::Probe(out);
    EXPECT_EQ(probe["codec_name"], "mp3");
    EXPECT_EQ(probe["bit_rate"], "128000");
    EXPECT_EQ(test::DecodeErrors(out), "");
    CAudioFileHeader header;
    ASSERT_TRUE(header.ReadHeader(platform::HostFiles(), out));
    // The description from the ICMT tag block must survive the conversion to MP3.
    EXPECT_FALSE(header.Tag(tagDescription).empty());
    EXPECT_NE(log.find("Changing Output filename from"), std::string::npos);
    // The input is gone after a successful delivery.
    EXPECT_TRUE(fs::is_empty(work / "in"));
}

TEST_F(AudioRelayRun, WmaProfileRouteProducesWindowsMediaAudio) {
    test::WriteWholeFile(work / "Pressvane/news64.prx", News64Profile());
    // LockSampleRate0 asks for 8000, yet the probe below expects 22050 from the profile.
    Settings("AudioFormat0=1\r\nLockSampleOnDecode0=Yes\r\nLockSampleRate0=8000\r\nWMAProfileName0=" + work.Folder() +
             "Pressvane/news64.prx\r\n");
    // 22050 * 2 * 2 bytes is two seconds of 16-bit mono.
    Input("bulletin.wav", test::PcmWav(1, 22050, 16, 22050 * 2 * 2));
    const std::string log = Run();
    const std::string out = work / "out/bulletin.wma";
    ASSERT_TRUE(fs::exists(out)) << log;
    auto probe = test::Probe(out);
    EXPECT_EQ(probe["format_name"], "asf");
    EXPECT_EQ(probe["codec_name"], "wmav2");
    EXPECT_EQ(probe["sample_rate"], "22050");
    EXPECT_EQ(probe["channels"], "1");
    EXPECT_EQ(test::DecodeErrors(out), "");
}

TEST_F(AudioRelayRun, ExternalProgramGetsEachPathAsOneArgument) {
    // Blanks and single quotes in the program's folder and name check that no path is split or
    // mis-quoted on the way to the program.
    const fs::path tools = work.Path() / "tools with blanks 'and' quotes";
    fs::create_directories(tools);
    const std::string script = (tools / "encode it.sh").string();
    // The script writes each argument it gets on its own line to argv.txt, then copies its first
    // argument to its second, so the route still produces an output.
    test::WriteWholeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                     (work / "argv.txt") + "\"\ncp \"$1\" \"$2\"\n");
    // Without execute permission the program could not run (see
    // ProgramsTheSystemCannotExecuteAreNoBatchOrExecutable).
    fs::permissions(script, fs::perms::owner_all);
    Settings("AudioFormat0=1001\r\n[Audio Formats]\r\n1001 Exe=" + script + "\r\n1001 Ext=.mp3\r\n");
    Input("it's a clip.wav", test::PcmWav(1, 8000, 16, 16000));
    const std::string log = Run();
    const std::string argv = test::ReadWholeFile(work / "argv.txt");
    // The first argument is the full input path, quote included, as one argument.
    EXPECT_NE(argv.find(work.Folder() + "in/it's a clip.wav\n"), std::string::npos) << argv << log;
    // Some argument is exactly the bare file name, since a whole line matches between two
    // newlines.
    EXPECT_NE(argv.find("\nit's a clip.wav\n"), std::string::npos) << argv;
    EXPECT_TRUE(fs::exists(work / "out/it's a clip.mp3")) << log;
}

// The name an operator's program is given for an FTP output is the file's
// name alone: the output's credentials never reach a command line, where
// every user of the machine can read them.
TEST_F(AudioRelayRun, AProgramForAnFtpOutputGetsItsNameWithoutTheCredentials) {
    test::PyFtpServer server;
    const std::string script = work / "encode.sh";
    test::WriteWholeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                     (work / "argv.txt") + "\"\ncp \"$1\" \"$2\"\n");
    fs::permissions(script, fs::perms::owner_all);
    // The FTP output is written as URL|user|password|, with "|" separating the fields.
    const std::string output = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/|" + server.User() + "|" +
                               server.Password() + "|";
    test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                         "[Pressvane]\r\nLog=Yes\r\n[MoveFiles]\r\nIn0=" + work.Folder() + "in/\r\nOut0=" + output +
                             "\r\nProcessDatFiles0=No\r\nScanTwice0=No\r\nAudioFormat0=1001\r\n[Audio Formats]\r\n"
                             "1001 Exe=" + script + "\r\n1001 Ext=.mp3\r\n");
    Input("clip.wav", test::PcmWav(1, 8000, 16, 16000));
    const std::string log = Run();
    const std::string argv = test::ReadWholeFile(work / "argv.txt");
    EXPECT_NE(argv.find("\nclip.wav\n"), std::string::npos) << argv << log;
    // The password appears in none of the arguments.
    EXPECT_EQ(argv.find(server.Password()), std::string::npos) << argv;
    EXPECT_TRUE(fs::exists(server.Root() / "clip.mp3")) << log;
}

TEST_F(AudioRelayRun, AFileForSeveralOutputsIsConvertedOnce) {
    const std::string script = work / "encode.sh", runs = work / "runs.txt";
    // Every run of the program appends one line to runs.txt, so its line count is the number of
    // conversions.
    test::WriteWholeFile(script, "#!/bin/sh\necho \"$1\" >> \"" + runs + "\"\ncp \"$1\" \"$2\"\n");
    fs::permissions(script, fs::perms::owner_all);
    fs::create_directories(work / "out2");
    fs::create_directories(work / "out3");
    Settings("AudioFormat0=1001\r\n[Audio Formats]\r\n1001 Exe=" + script + "\r\n1001 Ext=.mp3\r\n");
    // The same route, with three outputs.
    std::string settings = test::ReadWholeFile(work / "Pressvane/Pressvane.ini");
    const std::string out0 = "Out0=" + work.Folder() + "out/";
    // Turns route 0's single output into a comma-separated list of three. find() relies on
    // Settings having written the Out0 entry exactly as out0.
    settings.replace(settings.find(out0), out0.size(), out0 + ", " + work.Folder() + "out2/, " + work.Folder() + "out3/");
    test::WriteWholeFile(work / "Pressvane/Pressvane.ini", settings);
    // The two inputs differ in length, so a mix-up between them shows in the comparisons below.
    const std::string clip = test::PcmWav(1, 8000, 16, 16000), bulletin = test::PcmWav(1, 8000, 16, 8000);
    Input("clip.wav", clip);
    Input("bulletin.wav", bulletin);
    const std::string log = Run();
    for (const char* out : {"out/", "out2/", "out3/"}) {
        // The program only copies, so every output must equal its input byte for byte.
        EXPECT_EQ(test::ReadWholeFile(work / (std::string(out) + "clip.mp3")), clip) << out << log;
        EXPECT_EQ(test::ReadWholeFile(work / (std::string(out) + "bulletin.mp3")), bulletin) << out << log;
    }
    const std::string ran = test::ReadWholeFile(runs);
    // Two lines, one per input file; a conversion per output would give six.
    EXPECT_EQ(std::count(ran.begin(), ran.end(), '\n'), 2) << ran;
    EXPECT_TRUE(fs::is_empty(work / "in"));
}

TEST_F(AudioRelayRun, MissingProgramDeliversTheFileUnchanged) {
    // No Ext key is given, so the fallback below keeps the original .wav name.
    Settings("AudioFormat0=1001\r\n[Audio Formats]\r\n1001 Exe=/nonexistent/encoder\r\n");
    const std::string wav = test::PcmWav(1, 8000, 16, 16000);
    Input("clip.wav", wav);
    const std::string log = Run();
    EXPECT_NE(log.find("Compression: File not found: /nonexistent/encoder"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to compress audio file using compression 1001"), std::string::npos);
    // The path in this line is the output path, not the input path.
    EXPECT_NE(log.find("Moving the file " + work.Folder() + "out/clip.wav as is instead of compressing it."),
              std::string::npos);
    EXPECT_EQ(test::ReadWholeFile(work / "out/clip.wav"), wav);
}

TEST_F(AudioRelayRun, AFailingProgramLeavesTheFileUnchanged) {
    // Route n (folders inN and outN, in and out for 0) runs program 1001+n,
    // which fails in its own way.
    const struct {
        std::string script;
        std::string reason;
    } cases[] = {
        {": > \"$2\"; exit 1", "ended with exit code 1."},
        {"head -c 1000 \"$1\" > \"$2\"; exit 3", "ended with exit code 3."},
        {": > \"$2\"", "wrote no output."},
    };
    // n 0 gives "in/" or "out/", and n 2 gives "in2/" or "out2/".
    const auto folder = [](const char* side, size_t n) { return side + (n ? std::to_string(n) : "") + "/"; };
    const std::string wav = test::PcmWav(1, 8000, 16, 16000);
    std::string routes, programs;
    for (size_t n = 0; n < std::size(cases); ++n) {
        const std::string i = std::to_string(n), format = std::to_string(1001 + n);
        fs::create_directories(work / folder("in", n));
        fs::create_directories(work / folder("out", n));
        const std::string script = work / ("encode" + i + ".sh");
        test::WriteWholeFile(script, "#!/bin/sh\n" + cases[n].script + "\n");
        fs::permissions(script, fs::perms::owner_all);
        // Route 0's In, Out and flag keys come from Settings, so only later routes need them here.
        // Every route still gets its AudioFormat key below.
        if (n > 0) {
            routes += "In" + i + "=" + (work / folder("in", n)) + "\r\nOut" + i + "=" + (work / folder("out", n)) +
                      "\r\nProcessDatFiles" + i + "=No\r\nScanTwice" + i + "=No\r\n";
        }
        routes += "AudioFormat" + i + "=" + format + "\r\n";
        programs += format + " Exe=" + script + "\r\n" + format + " Ext=.mp3\r\n";
        Input("take.wav", wav, folder("in", n));
    }
    Settings(routes + "[Audio Formats]\r\n" + programs);
    const std::string log = Run();
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].script);
        const std::string out = work / (folder("out", n) + "take.wav");
        // Each reason follows the script's full path, so the case with exit code 0 is told apart
        // by "wrote no output.".
        EXPECT_NE(log.find("Compression: " + (work / ("encode" + std::to_string(n) + ".sh")) + " " + cases[n].reason),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("Failed to compress audio file using compression " + std::to_string(1001 + n)),
                  std::string::npos);
        EXPECT_NE(log.find("Unable to compress audio file " + out + "."), std::string::npos);
        EXPECT_NE(log.find("Moving the file " + out + " as is instead of compressing it."), std::string::npos);
        // Even the partial 1000-byte output of the second case must be discarded in favour of the
        // original bytes.
        EXPECT_TRUE(test::ReadWholeFile(out) == wav) << "not the file that came in";
        EXPECT_FALSE(fs::exists(work / (folder("out", n) + "take.mp3")));
        EXPECT_TRUE(fs::is_empty(work / folder("in", n)));
    }
}

TEST_F(AudioRelayRun, FilesThatOnlyLookLikeAudioGoOutUnchanged) {
    // Route 0 converts to PCM, route 1 to MP3.
    fs::create_directories(work / "in1");
    fs::create_directories(work / "out1");
    Settings("AudioFormat0=1\r\nIn1=" + work.Folder() + "in1/\r\nOut1=" + work.Folder() +
             "out1/\r\nProcessDatFiles1=No\r\nScanTwice1=No\r\nAudioFormat1=85\r\nAudioBitrate1=128000\r\n");
    // Five seconds of ADTS AAC, later given an .mp3 name on route 1.
    ASSERT_EQ(test::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "sine=d=5", "-c:a", "aac", "-f",
                             "adts", scratch / "x.aac"})
                  .exitCode,
              0);
    // Two seconds of real MP3 with a title tag, the control input that must still convert on route
    // 0.
    ASSERT_EQ(test::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "sine=d=2", "-c:a", "libmp3lame",
                             "-q:a", "2", "-metadata", "title=Weather", scratch / "story.mp3"})
                  .exitCode,
              0);
    const struct {
        std::string name;
        std::string bytes;
        // An empty folder means route 0's "in/" and "out/", and "1" means route 1's.
        std::string folder;
    } cases[] = {
        {"s1.wav", "not audio\xFF\xFD\xA1\x8D", ""},
        {"s3.mp3", std::string("This is a story text.\n\xFF\xF3\x44\xC4 end\n", 31), ""},
        {"clip.mp3", test::ReadWholeFile(scratch / "x.aac"), "1"},
    };
    for (const auto& c : cases) Input(c.name, c.bytes, "in" + c.folder + "/");
    Input("story.mp3", test::ReadWholeFile(scratch / "story.mp3"));
    const std::string log = Run();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name is kept unchanged, so a file that goes out as is keeps its original extension.
        const std::string out = work / ("out" + c.folder + "/" + c.name);
        EXPECT_NE(log.find("Unable to compress audio file " + out + "."), std::string::npos) << log;
        EXPECT_NE(log.find("Moving the file " + out + " as is instead of compressing it."), std::string::npos);
        EXPECT_TRUE(test::ReadWholeFile(out) == c.bytes) << "not the bytes that came in";
    }
    // Real MPEG audio on the same route still converts.
    const std::string story = work / "out/story.wav";
    ASSERT_TRUE(fs::exists(story)) << log;
    EXPECT_EQ(test::Probe(story)["codec_name"], "pcm_s16le");
    // The decoded PCM keeps the source duration of two seconds within 0.1 s.
    EXPECT_NEAR(std::stod(test::Probe(story)["duration"]), 2.0, 0.1);
    EXPECT_TRUE(fs::is_empty(work / "in"));
    EXPECT_TRUE(fs::is_empty(work / "in1"));
}

// Codecs that cannot be loaded are this system's fault, not the files': the
// files stay for a pass that has them.
TEST_F(AudioRelayRun, WithoutTheCodecModuleFilesStayForTheNextPass) {
    // Route 0 converts to MP3 through the compressor, route 1 to WMA.
    fs::create_directories(work / "in1");
    fs::create_directories(work / "out1");
    test::WriteWholeFile(work / "Pressvane/news64.prx", News64Profile());
    // Route 1 reuses the WMA settings of WmaProfileRouteProducesWindowsMediaAudio.
    Settings("AudioFormat0=85\r\nAudioBitrate0=128000\r\nIn1=" + work.Folder() + "in1/\r\nOut1=" + work.Folder() +
             "out1/\r\nProcessDatFiles1=No\r\nScanTwice1=No\r\nAudioFormat1=1\r\nLockSampleOnDecode1=Yes\r\n"
             "LockSampleRate1=8000\r\nWMAProfileName1=" + work.Folder() + "Pressvane/news64.prx\r\n");
    const std::string mp3Source = test::PcmWav(2, 44100, 16, 44100 * 4);
    const std::string wmaSource = test::PcmWav(1, 22050, 16, 22050 * 2);
    Input("budget.wav", mp3Source);
    Input("bulletin.wav", wmaSource, "in1/");
    const std::string module = work / "no such folder/libpressvane-codecs.so";
    // PRESSVANE_CODEC_MODULE points at a file in a folder that does not exist, so loading the
    // codec module fails on both routes.
    const std::string log = Run({"PRESSVANE_CODEC_MODULE=" + module});
    // The reason repeats the module path because the loader's own message starts with it.
    const std::string reason = "Can't load the audio codecs: cannot load " + module + ": " + module +
                               ": cannot open shared object file: No such file or directory";
    EXPECT_NE(log.find("Compress: " + reason), std::string::npos) << log;
    // find and rfind differ only when the reason appears at least twice, once for each route.
    EXPECT_NE(log.find(reason), log.rfind(reason)) << "the WMA route says so too";
    for (const std::string name : {"budget.wav", "bulletin.wav"}) {
        EXPECT_NE(log.find("Keeping the file " + name + " in its input folder for the next pass"), std::string::npos)
            << name;
    }
    // No file was delivered unconverted on either route.
    EXPECT_EQ(log.find("as is instead of compressing it."), std::string::npos) << log;
    EXPECT_TRUE(fs::is_empty(work / "out"));
    EXPECT_TRUE(fs::is_empty(work / "out1"));
    EXPECT_EQ(test::ReadWholeFile(work / "in/budget.wav"), mp3Source);
    EXPECT_EQ(test::ReadWholeFile(work / "in1/bulletin.wav"), wmaSource);
}

// A small file system of its own, mounted for the test (which needs root for
// it), filled to the last block.
class FullFileSystem {
public:
    // A failed mount, for example without root, leaves m_mounted false and the filesystem
    // unfilled, and callers check Mounted().
    explicit FullFileSystem(const fs::path& mountPoint) : m_mountPoint(mountPoint) {
        fs::create_directories(mountPoint);
        // 256 KiB is small enough to fill quickly with 4096-byte blocks.
        m_mounted = test::RunTool({"mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", mountPoint.string()}).exitCode == 0;
        if (!m_mounted) return;
        std::FILE* filler = std::fopen((mountPoint / "filler").c_str(), "wb");
        const std::string block(4096, 'f');
        // Flushing after every block makes the out-of-space error appear on this loop's own fwrite
        // or fflush. The loop ends there with the filesystem full, or at once if fopen failed.
        while (filler && std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        if (filler) std::fclose(filler);
    }
    ~FullFileSystem() {
        // Only a mount made here is undone, and "-l" detaches it even if something still holds it
        // open.
        if (m_mounted) test::RunTool({"umount", "-l", m_mountPoint.string()});
    }
    bool Mounted() const { return m_mounted; }
    // Removing the filler frees every block it took, so the next run has room.
    void MakeRoom() { fs::remove(m_mountPoint / "filler"); }

private:
    fs::path m_mountPoint;
    bool m_mounted = false;
};

// The conversion writes into the temporary folder: when that is full, the
// file must not go out unconverted (for good: its input would be deleted).
TEST_F(AudioRelayRun, AFullTemporaryFolderKeepsTheFileUntilItConverts) {
    // A local of the test body, so its destructor unmounts before the fixture removes scratch and
    // the mount point in it.
    FullFileSystem temp(scratch / "temp");
    if (!temp.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    Settings("AudioFormat0=85\r\nAudioBitrate0=64000\r\n");
    const std::string wav = test::PcmWav(1, 22050, 16, 22050 * 2);
    Input("news.wav", wav);
    // TEMP points the service's temporary folder at the full filesystem for both runs.
    const std::vector<std::string> environment{"TEMP=" + (scratch / "temp")};

    const std::string full = Run(environment);
    EXPECT_TRUE(fs::is_empty(work / "out")) << full;
    EXPECT_EQ(test::ReadWholeFile(work / "in/news.wav"), wav);
    const size_t failed = full.find("Compress: Error creating WAVE chunk in the destination file ");
    ASSERT_NE(failed, std::string::npos) << full;
    // The cause is expected on the line right after the failure line, as the system's text for the
    // error.
    const size_t cause = full.find('\n', failed) + 1;
    EXPECT_EQ(full.substr(cause, full.find('\n', cause) - cause), "No space left on device") << full;
    EXPECT_NE(full.find("Keeping the file news.wav in its input folder for the next pass", cause), std::string::npos)
        << full;
    // No "Deleting " line at all, so the input was never removed while unconverted.
    EXPECT_EQ(full.find("Deleting "), std::string::npos) << full;

    // Second run with the same input and settings. With room now, the kept file must convert and
    // leave in/.
    temp.MakeRoom();
    const std::string log = Run(environment);
    ASSERT_TRUE(fs::exists(work / "out/news.mp3")) << log;
    EXPECT_EQ(test::Probe(work / "out/news.mp3")["codec_name"], "mp3");
    EXPECT_TRUE(fs::is_empty(work / "in"));
}

TEST_F(AudioRelayRun, LongCartNamesKeepTheTitleAsWritten) {
    Settings("AudioFormat0=85\r\nAudioBitrate0=128000\r\n[Cart chunk]\r\nconvert-cart-to-chunk=Yes\r\n"
             "TargetName-from-CART=LONG\r\n");
    Input("budget.wav",
          test::PcmWav(2, 44100, 16, 44100 * 4, Chunk("cart", Cart("CUT123", " Budget, part 2: a/b? "))));
    const std::string log = Run();
    // The title " Budget, part 2: a/b? " is trimmed to "Budget, part 2: a/b?", and then each ",",
    // ":", "/" and "?" becomes "_", which gives "Budget_ part 2_ a_b_".
    const std::string out = work / "out/Budget_ part 2_ a_b_.mp3";
    ASSERT_TRUE(fs::exists(out)) << log;
    EXPECT_EQ(test::Probe(out)["codec_name"], "mp3");
    EXPECT_NE(log.find("Changing Output filename from " + (work / "out/budget.mp3") + " to " + out + "."),
              std::string::npos)
        << log;
    // Only the renamed file is in out/, with no copy under the input's name.
    EXPECT_EQ(std::distance(fs::directory_iterator(work / "out"), fs::directory_iterator()), 1);
}

TEST_F(AudioRelayRun, ProgramsTheSystemCannotExecuteAreNoBatchOrExecutable) {
    // Route n runs program 1001+n.
    const struct {
        std::string what;
        std::string script;
        fs::perms permissions;
    } cases[] = {
        {"no interpreter line", "cp \"$1\" \"$2\"\n", fs::perms::owner_all},
        {"no execute permission", "#!/bin/sh\ncp \"$1\" \"$2\"\n", fs::perms::owner_read | fs::perms::owner_write},
    };
    const std::string wav = test::PcmWav(1, 8000, 16, 16000);
    std::string routes, programs;
    for (size_t n = 0; n < std::size(cases); ++n) {
        const std::string format = std::to_string(1001 + n), script = work / ("encode" + std::to_string(n) + ".sh");
        test::WriteWholeFile(script, cases[n].script);
        fs::permissions(script, cases[n].permissions);
        const std::string key = "AudioFormat" + std::to_string(n) + "=" + format + "\r\n";
        // Route 0 gets only its AudioFormat key, since Settings writes its folders, while later
        // routes go through Route, which also makes inN/ and outN/.
        routes += n == 0 ? key : Route(static_cast<int>(n), key);
        programs += format + " Exe=" + script + "\r\n" + format + " Ext=.mp3\r\n";
        Input("take.wav", wav, n == 0 ? "in/" : "in" + std::to_string(n) + "/");
    }
    Settings(routes + "[Audio Formats]\r\n" + programs);
    const std::string log = Run();
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].what);
        const std::string script = work / ("encode" + std::to_string(n) + ".sh");
        EXPECT_NE(log.find("Compression: File is not a batch or executable: " + script + "\n"), std::string::npos)
            << log;
        EXPECT_NE(log.find("Failed to compress audio file using compression " + std::to_string(1001 + n)),
                  std::string::npos);
        // After the refusal the input still goes out unchanged under its own name.
        EXPECT_EQ(test::ReadWholeFile(work / ((n == 0 ? "out/" : "out" + std::to_string(n) + "/") + "take.wav")), wav);
    }
    // Both refusals are reported by their cause, not by a generic failure.
    EXPECT_EQ(log.find("Unknown Internal failure"), std::string::npos);
    // The time limit of such programs is a setting, written back like every other.
    EXPECT_NE(test::ReadWholeFile(work / "Pressvane/Pressvane.ini").find("Compression Time Limit Seconds=600\r\n"),
              std::string::npos);
}

TEST_F(AudioRelayRun, AHungProgramIsStoppedAtTheTimeLimitOfTheSettings) {
    const std::string script = work / "hang.sh";
    // The script sleeps 30 s, far beyond the one-second limit, so only the limit can end it within
    // the run's 120 s.
    test::WriteWholeFile(script, "#!/bin/sh\nsleep 30\n");
    fs::permissions(script, fs::perms::owner_all);
    // The limit goes to the [Pressvane] section through mainKeys.
    Settings("AudioFormat0=1001\r\n[Audio Formats]\r\n1001 Exe=" + script + "\r\n1001 Ext=.mp3\r\n",
             "Compression Time Limit Seconds=1\r\n");
    const std::string wav = test::PcmWav(1, 8000, 16, 16000);
    Input("clip.wav", wav);
    const std::string log = Run();
    EXPECT_NE(log.find("Compression: " + script + " did not end within its time limit of 1 second and was stopped."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Moving the file " + (work / "out/clip.wav") + " as is instead of compressing it."),
              std::string::npos);
    EXPECT_EQ(test::ReadWholeFile(work / "out/clip.wav"), wav);
    // The configured limit of 1 is written back as it was, not replaced by 600.
    EXPECT_NE(test::ReadWholeFile(work / "Pressvane/Pressvane.ini").find("Compression Time Limit Seconds=1\r\n"),
              std::string::npos);
}

TEST_F(AudioRelayRun, ACutShortPcmWavGoesOutUnchangedWhereTheFormatIsTheSame) {
    // Route 0 takes PCM as it is; route 1 asks for another sample rate, so
    // its copy goes to the compressor, which finds it cut short.
    Settings("AudioFormat0=1\r\n" +
             Route(1, "AudioFormat1=1\r\nLockSampleOnDecode1=Yes\r\nLockSampleRate1=22050\r\n"));
    const std::string whole = test::PcmWav(1, 8000, 16, 16000);
    // Cutting 12000 bytes from the 16000 data bytes plus header leaves about 4000 data bytes,
    // while the header still announces 16000.
    const std::string cut = whole.substr(0, whole.size() - 12000);
    Input("whole.wav", whole);
    Input("cut.wav", cut);
    // The same cut file also goes to route 1, whose sample-rate lock sends it through the
    // compressor.
    Input("cut.wav", cut, "in1/");
    const std::string log = Run();
    EXPECT_EQ(test::ReadWholeFile(work / "out/whole.wav"), whole);
    EXPECT_EQ(test::ReadWholeFile(work / "out/cut.wav"), cut);
    for (const std::string name : {"out/whole.wav", "out/cut.wav"})
        EXPECT_EQ(log.find("Unable to compress audio file " + (work / name)), std::string::npos) << log;
    EXPECT_NE(log.find("Compress: Source file too small to hold source data. Source file " + (work / "in1/cut.wav")),
              std::string::npos)
        << log;
    // Route 1's compressor failure still delivers the cut file unchanged.
    EXPECT_EQ(test::ReadWholeFile(work / "out1/cut.wav"), cut);
}

TEST_F(AudioRelayRun, AWmaProfileTheEncoderCannotServeSaysWhichValues) {
    const std::string profile = work / "Pressvane/surround.prx";
    // 354, six channels and 48 kHz at 384000 bit/s, so nAvgBytesPerSec is 48000. The encoder is
    // expected to refuse the format tag and the channel count.
    test::WriteWholeFile(profile, WmaProfile(354, 6, 48000, 384000));
    Settings("AudioFormat0=1\r\nLockSampleOnDecode0=Yes\r\nLockSampleRate0=8000\r\nWMAProfileName0=" + profile +
             "\r\n");
    // 48000 * 12 bytes is one second of 16-bit audio over six channels.
    const std::string wav = test::PcmWav(6, 48000, 16, 48000 * 12);
    Input("surround.wav", wav);
    const std::string log = Run();
    // The log names the profile and each unsupported value, then the file goes out as is.
    EXPECT_NE(log.find("Profile " + profile +
                       " asks for what the WMA encoder does not support: format tag 354 (WMA Pro), 6 channels."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Moving the file " + (work / "out/surround.wav") + " as is instead of compressing it."),
              std::string::npos);
    EXPECT_EQ(test::ReadWholeFile(work / "out/surround.wav"), wav);
}

}  // namespace
}  // namespace pv
