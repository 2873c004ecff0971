// End-to-end runs of the built service on stories that cite files: what a
// page links and what is removed when page content is let go of or a
// publication fails.  The route publishes the story texts of in/ (no
// descriptors) under the alias the test writes; every cited WAV travels.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace pv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class PublishLinksRun : public ::testing::Test {
protected:
    PublishLinksRun() {
        for (const char* folder : {"Pressvane", "in", "site", "templates", "audio"})
            fs::create_directories(work.Path() / folder);
        test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                             "[Pressvane]\r\nLog=Yes\r\nDelay=1\r\nTransfer All Links=Yes\r\nCopyExtensions=WAV\r\n"
                             "[FTP]\r\nSeconds Delay Between FTP Commands=0\r\n[ONHOLD]\r\nWarn-via-PINWELL=No\r\n"
                             "[MoveFiles]\r\nIn0=" + in + "\r\nOut0=\r\nProcessDatFiles0=No\r\nProcessTxtFiles0=Yes\r\n"
                             "Aliases0=Web\r\nScanTwice0=No\r\n");
        test::WriteWholeFile(audio + "cut.wav", "a cut that is no WAV file: it travels as it is");
    }
    void Alias(const std::string& options) {
        test::WriteWholeFile(work / "Pressvane/DBFolder.dat",
                             "Web;template_directory=" + templates + ";dont_modify_attachment_filenames;" + options +
                                 "\r\n");
    }
    void Template(const std::string& name, const std::string& text) { test::WriteWholeFile(templates + name, text); }
    // A story text written a minute ago, so that the scan takes it.
    void Submit(const std::string& title, const std::string& slug, const std::string& writer, const std::string& body,
                const std::string& command = "") {
        std::string text = "TQ32_SCRIPT1\r\nFILESLUG:" + slug + "\r\nFILEWRIT:" + writer + "\r\n";
        if (!command.empty()) text += "FILECMD1:" + command + "\r\n";
        test::WriteWholeFile(in + title + ".txt", text + body);
        fs::last_write_time(in + title + ".txt", fs::file_time_type::clock::now() - 1min);
    }
    int Run() {
        std::vector<std::string> argv{PRESSVANE_BIN, "/PATH=" + work.Folder(), "Once", "EasyExit", "/M"};
        test::ChildProcess child(argv, scratch / "out.txt",
                                 {"TEMP=" + temp.Path().string(), "PRESSVANE_RUNTIME_DIR=" + scratch.Path().string()});
        return child.Wait(120s);
    }
    std::string Output() const { return test::ReadWholeFile(scratch / "out.txt"); }
    std::set<std::string> Site() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(site)) names.insert(entry.path().filename().string());
        return names;
    }

    test::TempDir work;
    test::TempDir scratch;
    test::TempDir temp;  // the service's $TEMP
    const std::string in = work.Folder() + "in/";
    const std::string site = work.Folder() + "site/";
    const std::string templates = work.Folder() + "templates/";
    const std::string audio = work.Folder() + "audio/";
};

// A front page (a kept page) whose list shows the latest story, with its
// writer and its story, each cited file linked as "[name]" for the purge.
// The cut keeps its name, so every story citing it shares one copy.
TEST_F(PublishLinksRun, AFrontPageListLetsGoOnlyOfFilesNoLongerLinked) {
    Alias("output_filename=" + site + "FrontPage.htm;modify_file");
    Template("FrontPage.htm", "<html><body>\r\n<!-- the latest story" + std::string(200, '.') + " -->\r\n<ol>\r\n"
                              "<!--Quillmark Begin Ordered List Fixed Descending 1 Entry.htm EntryLink.htm -->\r\n"
                              "<!--Quillmark End Ordered List -->\r\n</ol>\r\n</body></html>\r\n");
    Template("Entry.htm", "<li><!--Quillmark Slug --> by <!--Quillmark Writer -->\r\n<!--Quillmark Story --></li>\r\n");
    Template("EntryLink.htm", "<a href=\"<!--Quillmark LinkedFilename -->\">[<!--Quillmark LinkedFilename -->]</a>");
    test::WriteWholeFile(site + "victim2.txt", "a file of the site");

    // The writer's name is bracketed like a link; the story cites the cut,
    // a web address and a file that is not there.
    Submit("vote", "Council vote", "[victim2.txt]",
           "Listen: [" + audio + "cut.wav]\r\nMore: [http://radio.example/news/x.mp3]\r\nAlso [" + audio +
               "missing.wav]\r\n");
    ASSERT_EQ(Run(), 0) << Output();
    std::string page = test::ReadWholeFile(site + "FrontPage.htm");
    EXPECT_NE(page.find("<a href=\"cut.wav\">[cut.wav]</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("<a href=\"http://radio.example/news/x.mp3\">[http://radio.example/news/x.mp3]</a>"),
              std::string::npos)
        << page;
    EXPECT_NE(Output().find("The linked file " + audio + "missing.wav does not exist"), std::string::npos) << Output();
    EXPECT_EQ(Site(), (std::set<std::string>{"FrontPage.htm", "cut.wav", "victim2.txt"})) << Output();

    // The next story cites the same cut: the first entry is let go of, but
    // the cut it linked stays (the new entry links it), and so does the
    // file its writer's name happened to name.
    Submit("budget", "Budget passes", "[victim2.txt]", "Listen: [" + audio + "cut.wav]\r\n");
    ASSERT_EQ(Run(), 0) << Output();
    page = test::ReadWholeFile(site + "FrontPage.htm");
    EXPECT_EQ(page.find("Council vote"), std::string::npos) << page;
    EXPECT_NE(page.find("<a href=\"cut.wav\">[cut.wav]</a>"), std::string::npos) << page;
    EXPECT_EQ(Site(), (std::set<std::string>{"FrontPage.htm", "cut.wav", "victim2.txt"})) << Output();

    // Deleted, the last story takes the cut no entry links any more, and
    // still not the file its writer's name names.
    Submit("budget-gone", "Budget passes", "[victim2.txt]", "", "Delete");
    ASSERT_EQ(Run(), 0) << Output();
    page = test::ReadWholeFile(site + "FrontPage.htm");
    EXPECT_EQ(page.find("Budget passes"), std::string::npos) << page;
    EXPECT_EQ(Site(), (std::set<std::string>{"FrontPage.htm", "victim2.txt"})) << Output();
    EXPECT_EQ(test::ReadWholeFile(site + "victim2.txt"), "a file of the site");
}

// A publication that fails takes back the copies it made, so its retry
// leaves one of each; a file it copied over (an older story's copy of the
// same name) stays.
TEST_F(PublishLinksRun, AFailedPublicationLeavesNoCopiesBehind) {
    Alias("output_filename=" + site + "News.htm;replace_file");
    test::WriteWholeFile(audio + "older.wav", "an older cut, sent again");
    test::WriteWholeFile(site + "older.wav", "an older cut");
    Submit("vote", "Council vote", "Ann", "[" + audio + "cut.wav] and [" + audio + "older.wav]\r\n");

    ASSERT_EQ(Run(), 0) << Output();  // no text template: the fill fails
    EXPECT_NE(Output().find("Neither the TextTemplate nor the default TextTemplate exist."), std::string::npos)
        << Output();
    EXPECT_EQ(Site(), (std::set<std::string>{"older.wav"})) << Output();
    EXPECT_TRUE(fs::exists(audio + "cut.wav"));
    // Kept for another attempt (in the input folder, or on hold).
    if (fs::exists(in + "OnHold/vote.txt")) fs::rename(in + "OnHold/vote.txt", in + "vote.txt");
    ASSERT_TRUE(fs::exists(in + "vote.txt")) << Output();

    Template("TextTemplate.htm", "<html><body><!--Quillmark Story --></body></html>\r\n");
    Template("TextLinkTemplate.htm", "<a href=\"<!--Quillmark LinkedFilename -->\">cut</a>");
    ASSERT_EQ(Run(), 0) << Output();
    EXPECT_FALSE(fs::exists(in + "vote.txt")) << Output();
    EXPECT_EQ(Site(), (std::set<std::string>{"News.htm", "cut.wav", "older.wav"})) << Output();
    const std::string page = test::ReadWholeFile(site + "News.htm");
    EXPECT_NE(page.find("<a href=\"cut.wav\">cut</a>"), std::string::npos) << page;
}

}  // namespace
}  // namespace pv
