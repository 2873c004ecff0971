// Play rotation on real files: names resolved by type order, lists that
// advance one playable entry per call behind their marker, rotation files
// turned into lists once, and lists that name themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/HostEnvironment.h"
#include "rotation/ListFiles.h"
#include "rotation/PlayName.h"
#include "rotation/PlayRotationEngine.h"
#include "support/AudioTestSupport.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"

namespace pv {
namespace {

namespace fs = std::filesystem;
// Held as std::string so the cases below can build file texts with "literal" + kMarker.
const std::string kMarker = rotation::kPlayNextMarker;

// Every playable entry in these tests gets this same small PCM WAV body.
std::string Wav() { return test::PcmWav(1, 8000, 16, 64); }

// A rotation file: the header, one 9-byte record per name, then the tail.
std::string RotationFile(const std::vector<std::string>& names, const std::string& tail = {}) {
    std::string bytes(rotation::kRotationHeaderBytes, 'h');
    for (std::string name : names) {
        // resize pads a short name with zero bytes and cuts a long one to the record size, so "a"
        // becomes 'a' and eight zeros, and "abcdefghi" fills its record with no zero byte at all.
        name.resize(rotation::kRotationRecordBytes, '\0');
        bytes += name;
    }
    // The tail is whatever follows the last record; in the Spots case four tail bytes add no
    // entry.
    return bytes + tail;
}

// The play folder is W:\Audio (no trailing separator, as the default is),
// with drive W mapped onto a fresh folder.
class PlayRotationTest : public ::testing::Test {
protected:
    PlayRotationTest()
        : m_environment(platform::PathMapSettings{{{'W', m_root.Path().string()}}, m_root.Path().string()}) {
        // The play folder must exist before the engine or any Write touches it.
        fs::create_directories(m_root.Path() / "Audio");
    }

    // Host-side path of a play-folder file, used to write and read files directly rather than
    // through the engine.
    std::string HostPath(const std::string& name) const { return m_root / ("Audio/" + name); }
    void Write(const std::string& name, const std::string& bytes) { test::WriteWholeFile(HostPath(name), bytes); }
    std::string Read(const std::string& name) const { return test::ReadWholeFile(HostPath(name)); }

    // The name (without folder) of the file the next resolution gives;
    // "" when it gives none.
    std::string Next(const std::string& playName, bool* resolved = nullptr) {
        PlayChoice choice;
        // The result and choice.Usable() can differ: a list that only names itself resolves (true)
        // yet gives no usable file.
        const bool result = m_engine.ResolvePlayName(m_engine.PlayFolder(), playName, choice);
        if (resolved) *resolved = result;
        if (!choice.Usable()) return "";
        // Both separators are searched because a choice may be in play-folder form
        // (W:\Audio\a.wav) or host form; with neither, npos + 1 wraps to 0 and the whole path is
        // returned.
        const size_t cut = choice.path.find_last_of("\\/");
        return choice.path.substr(cut + 1);
    }
    // Each call resolves afresh and may rewrite a list on disk, so the vector shows the rotation
    // order.
    std::vector<std::string> NextTimes(const std::string& playName, int times) {
        std::vector<std::string> got;
        for (int i = 0; i < times; ++i) got.push_back(Next(playName));
        return got;
    }

    // Members are built in declaration order: m_root must exist before m_environment maps onto it,
    // m_files points at m_environment, and m_headers and m_engine use m_files.
    test::TempDir m_root;
    platform::HostEnvironment m_environment;
    const platform::HostFiles m_files{&m_environment};
    test::RecordingReporter m_reporter;
    CAudioFileHeaderCache m_headers{platform::DefaultClock(), m_files};
    // Play folder given without a trailing separator.
    CPlayRotationEngine m_engine{m_headers, "W:\\Audio", m_reporter, m_files};
};

TEST_F(PlayRotationTest, RotationCases) {
    const struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        const char* playName;
        std::vector<std::string> given;                   // one per call
        // An empty file name means the list's bytes are not checked for that case.
        std::pair<std::string, std::string> listAfter;   // file, bytes ("" file: not checked)
    } cases[] = {
        {"entries in turn, round and round",
         {{"Promos.rpl", "[a]\r\n[b]\r\n[c]\r\n"}, {"a.wav", Wav()}, {"b.wav", Wav()}, {"c.wav", Wav()}},
         "Promos",
         {"a.wav", "b.wav", "c.wav", "a.wav"},
         {"Promos.rpl", "[a]\r\n" + kMarker + "\r\n[b]\r\n[c]\r\n"}},
        {"a rotation file of 768 + 3 x 9 + 4 bytes gives three entries",
         {{"Spots.rot", RotationFile({"a", "b", "c"}, "tail")}, {"a.wav", Wav()}, {"b.wav", Wav()}, {"c.wav", Wav()}},
         "Spots",
         {"a.wav", "b.wav", "c.wav", "a.wav"},
         {"Spots.rpl", "[a]\r\n" + kMarker + "\r\n[b]\r\n[c]\r\n"}},
        {"a record of nine characters without a zero byte",
         {{"Long.rot", RotationFile({"abcdefghi"})}, {"abcdefghi.wav", Wav()}},
         "Long.rot",
         {"abcdefghi.wav"},
         {"Long.rpl", "[abcdefghi]\r\n" + kMarker + "\r\n"}},
        {"two markers become one; the first counts",
         {{"Two.rpl", "[a]\r\n" + kMarker + "\r\n[b]\r\n" + kMarker + "\r\n[c]\r\n"},
          {"a.wav", Wav()}, {"b.wav", Wav()}, {"c.wav", Wav()}},
         "Two.rpl",
         {"b.wav"},
         {"Two.rpl", "[a]\r\n[b]\r\n" + kMarker + "\r\n[c]\r\n"}},
        {"a marker on the last line goes on with the first entry",
         {{"Last.rpl", "[a]\r\n[b]\r\n" + kMarker}, {"a.wav", Wav()}, {"b.wav", Wav()}},
         "Last",
         {"a.wav"},
         {"Last.rpl", "[a]\r\n" + kMarker + "\r\n[b]\r\n"}},
        {"nothing playable leaves the list unchanged",
         {{"Gone.rpl", "; spots\n[x]\n[y]\n" + kMarker + "\n"}},
         "Gone",
         {"", ""},
         {"Gone.rpl", "; spots\n[x]\n[y]\n" + kMarker + "\n"}},
        {"missing entries are passed over, the marker goes behind the one given",
         {{"Gaps.rpl", "[x]\r\n[b]\r\n[y]\r\n"}, {"b.wav", Wav()}},
         "Gaps",
         {"b.wav", "b.wav"},
         {"Gaps.rpl", "[x]\r\n[b]\r\n" + kMarker + "\r\n[y]\r\n"}},
        {"comments stay and every line ends in CR LF; entries are trimmed",
         {{"Mixed.txt", "; morning\n\n  [ a ]  spot one\nnote ] [\n[\tb\t]\n"}, {"a.wav", Wav()}, {"b.wav", Wav()}},
         "Mixed",
         {"a.wav", "b.wav"},
         {"Mixed.txt", "; morning\r\n\r\n  [ a ]  spot one\r\nnote ] [\r\n[\tb\t]\r\n" + kMarker + "\r\n"}},
        {"a list that names itself is passed over",
         {{"Loop.rpl", "[Loop]\r\n[a]\r\n"}, {"a.wav", Wav()}},
         "Loop",
         {"a.wav", "a.wav"},
         {"Loop.rpl", "[Loop]\r\n[a]\r\n" + kMarker + "\r\n"}},
        {"lists that name each other end",
         {{"Ping.rpl", "[Pong]\r\n"}, {"Pong.rpl", "[Ping]\r\n"}},
         "Ping",
         {"", ""},
         {"Ping.rpl", "[Pong]\r\n"}},
        {"an entry naming a list advances that list",
         {{"Outer.rpl", "[Inner]\r\n[c]\r\n"}, {"Inner.rpl", "[a]\r\n[b]\r\n"},
          {"a.wav", Wav()}, {"b.wav", Wav()}, {"c.wav", Wav()}},
         "Outer",
         {"a.wav", "c.wav", "b.wav"},
         {"Inner.rpl", "[a]\r\n[b]\r\n" + kMarker + "\r\n"}},
        {"a list comes before a WAV file of the same name",
         {{"Top.rpl", "[b]\r\n"}, {"Top.wav", Wav()}, {"b.wav", Wav()}},
         "Top",
         {"b.wav"},
         {"", ""}},
        {"MPEG audio must be wrapped in WAV to be found",
         {{"Raw.rpl", "[raw.mp3]\r\n[wrapped.mp3]\r\n"}, {"raw.mp3", std::string(400, '\xff')},
          {"wrapped.mp3", Wav()}},
         "Raw",
         {"wrapped.mp3"},
         {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the folder keeps lists advanced or made from rotation files in one case out of
        // the next.
        fs::remove_all(m_root.Path() / "Audio");
        fs::create_directories(m_root.Path() / "Audio");
        // Cleared so reporter text from one case is not seen in the next.
        m_reporter.Clear();
        for (const auto& [name, bytes] : c.files) Write(name, bytes);
        // One resolution per expected name; "" marks a call that gave no usable file.
        EXPECT_EQ(NextTimes(c.playName, static_cast<int>(c.given.size())), c.given);
        if (!c.listAfter.first.empty()) {
            EXPECT_EQ(Read(c.listAfter.first), c.listAfter.second);
        }
        // No temporary list file (the _$$QM name, see TemporaryListPath) may be left after a case,
        // whether or not the list was rewritten.
        for (const auto& entry : fs::directory_iterator(m_root.Path() / "Audio"))
            EXPECT_EQ(entry.path().string().find("$$QM"), std::string::npos) << "left behind: " << entry.path();
    }
}

TEST_F(PlayRotationTest, SelfReferenceIsSaidOnTheStatusLine) {
    // Loop names itself and Echo, which names Loop back, so no entry leads to a file.
    Write("Loop.rpl", "[Loop]\r\n[Echo]\r\n");
    Write("Echo.rpl", "[Loop]\r\n");
    bool resolved = false;
    EXPECT_EQ(Next("Loop", &resolved), "");
    EXPECT_TRUE(resolved) << "an existing list resolves, to no file";
    // AllText gathers every line reported while resolving, including the status line.
    const std::string said = m_reporter.AllText();
    EXPECT_NE(said.find("Loop.rpl names itself"), std::string::npos) << said;
}

TEST_F(PlayRotationTest, TypeAndExtensionRules) {
    Write("cut.wav", Wav());
    Write("cut.rpl", "[other]\r\n");
    Write("other.wav", Wav());
    bool resolved = false;
    // With an extension only that type is tried, so cut.rpl, which would give other.wav, is passed
    // over; the name comes back in the case it was asked with.
    EXPECT_EQ(Next("cut.WAV", &resolved), "cut.WAV") << "a name with an extension is only that type";
    EXPECT_TRUE(resolved);
    // No cut.ogg exists either, but the extension alone decides the result here.
    EXPECT_EQ(Next("cut.ogg", &resolved), "");
    EXPECT_FALSE(resolved) << "an extension outside the play types resolves to nothing";
    // An empty name and a name with no matching file both give false and no choice.
    EXPECT_EQ(Next("", &resolved), "");
    EXPECT_FALSE(resolved);
    EXPECT_EQ(Next("absent", &resolved), "");
    EXPECT_FALSE(resolved);
}

TEST_F(PlayRotationTest, RotationFileIsReadOnceWhileItsListExists) {
    Write("a.wav", Wav());
    Write("b.wav", Wav());
    Write("Spots.rot", RotationFile({"a"}));
    // This first resolution turns Spots.rot into Spots.rpl, which later calls rotate.
    EXPECT_EQ(Next("Spots"), "a.wav");
    Write("Spots.rot", RotationFile({"b"}));
    EXPECT_EQ(Next("Spots"), "a.wav") << "the list made before is what rotates";
    // Removing the made list is what makes the rotation file be read again.
    fs::remove(HostPath("Spots.rpl"));
    EXPECT_EQ(Next("Spots"), "b.wav") << "without its list the rotation file is read again";
    fs::remove(HostPath("Spots.rot"));
    // Spots.rpl still exists from the call before, yet asking for the .rot name gives nothing
    // without the .rot file.
    EXPECT_EQ(Next("Spots.rot"), "") << "a list without its rotation file is not used as one";
}

// Absolute entries, whatever their form, are not put behind the play folder.
TEST_F(PlayRotationTest, AbsoluteEntriesStandOnTheirOwn) {
    // The UNC entry is expected under root/srv/share, which follows from the path map set up in
    // the fixture.
    fs::create_directories(m_root.Path() / "srv/share/Elsewhere");
    test::WriteWholeFile(m_root / "srv/share/Elsewhere/share.wav", Wav());
    test::WriteWholeFile(m_root / "Elsewhere.wav", Wav());
    Write("host.wav", Wav());
    // Three absolute forms: a drive letter, a UNC share and the host path itself.
    Write("Mix.rpl", "[W:\\Elsewhere.wav]\r\n[\\\\srv\\share\\Elsewhere\\share.wav]\r\n[" + HostPath("host.wav") + "]\r\n");
    EXPECT_EQ(NextTimes("Mix", 3), (std::vector<std::string>{"Elsewhere.wav", "share.wav", "host.wav"}));
}

// A play folder on a share (no drive letter) finds its files.
TEST_F(PlayRotationTest, PlayFolderOnAShare) {
    fs::create_directories(m_root.Path() / "srv/play");
    test::WriteWholeFile(m_root / "srv/play/a.wav", Wav());
    test::WriteWholeFile(m_root / "srv/play/List.rpl", "[a]\r\n");
    // A second engine with a UNC play folder, sharing the fixture's header cache, reporter and
    // files.
    CPlayRotationEngine engine(m_headers, "\\\\srv\\play", m_reporter, m_files);
    PlayChoice choice;
    EXPECT_TRUE(engine.ResolvePlayName(engine.PlayFolder(), "List", choice));
    EXPECT_TRUE(choice.Usable());
    // The chosen path stays in the play folder's backslash form, not the host path.
    EXPECT_EQ(choice.path, "\\\\srv\\play\\a.wav");
    // The list and audio calls also take names relative to the play folder.
    EXPECT_TRUE(engine.PlayNextFromList("List.rpl", choice));
    EXPECT_TRUE(engine.CheckAudioFile("a.wav", choice));
}

TEST_F(PlayRotationTest, AListThatCannotBeRewrittenStaysAndSaysSo) {
    Write("a.wav", Wav());
    Write("b.wav", Wav());
    Write("Held.rpl", "[a]\r\n[b]\r\n");
    // The temporary name is taken by a folder: the list cannot be rewritten.
    fs::create_directories(m_root.Path() / "Audio/Held_$$QM.rpl");
    // With no rewrite the marker never moves, so the first entry is given each time.
    EXPECT_EQ(NextTimes("Held", 2), (std::vector<std::string>{"a.wav", "a.wav"}));
    EXPECT_EQ(Read("Held.rpl"), "[a]\r\n[b]\r\n");
    EXPECT_NE(m_reporter.AllText().find("Unable to advance rotation list W:\\Audio\\Held.rpl"), std::string::npos)
        << m_reporter.AllText();
}

TEST(PlayNameTest, EntriesAndPaths) {
    // An entry runs from the first '[' to the last ']', trimmed, so "x [a] y [b] z" gives "a] y
    // [b"; a ']' before the '[' gives no entry, while "[]" gives an empty one.
    EXPECT_EQ(rotation::ListEntry("[ a b ]"), "a b");
    EXPECT_EQ(rotation::ListEntry("x [a] y [b] z"), "a] y [b");
    EXPECT_EQ(rotation::ListEntry("] a ["), std::nullopt);
    EXPECT_EQ(rotation::ListEntry("[]"), "");
    EXPECT_EQ(rotation::ListEntry(kMarker), std::nullopt);
    // The temporary name swaps the list's own extension for _$$QM.rpl in the same folder.
    EXPECT_EQ(rotation::TemporaryListPath("C:\\Play\\Promos.txt"), "C:\\Play\\Promos_$$QM.rpl");
    for (const char* absolute : {"C:\\a", "/srv/a", "\\\\srv\\a", "ftp://h/a"})
        EXPECT_TRUE(rotation::IsAbsolutePlayPath(absolute)) << absolute;
    for (const char* relative : {"a", "Audio\\a", "a/b"})
        EXPECT_FALSE(rotation::IsAbsolutePlayPath(relative)) << relative;
    EXPECT_EQ(rotation::PlaceInFolder("W:\\Audio", "a"), "W:\\Audio\\a");
    // The joining separator follows the folder's form; an absolute name is returned unchanged.
    EXPECT_EQ(rotation::PlaceInFolder("/srv/play", "a"), "/srv/play/a");
    EXPECT_EQ(rotation::PlaceInFolder("W:\\Audio", "/srv/a"), "/srv/a");
    char record[9] = {'a', '\n', 'b', 0, 0, 0, 0, 0, 0};
    // The name ends before the '\n', so "b" and the zeros after it are dropped.
    EXPECT_EQ(rotation::RotationRecordName(record), "a");
}

}  // namespace
}  // namespace pv
