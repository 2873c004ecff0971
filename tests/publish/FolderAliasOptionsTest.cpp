/*
 * Tests how FolderAliasReader applies the options of a DBFolder.dat line, through a fixture that
 * writes the central file and reads one alias at a time. Each read starts again from the defaults
 * and the route's audio settings, then applies the options in order, so among competing options
 * the last one wins. A few file-wide options stay set until the story record is reset. The
 * route-derived values in RouteStoryState are either reset at every read or kept for the run. The
 * last test reads the input folder's copy of the file from a local FTP server.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FolderAliasFixture.h"
#include "support/FtpServers.h"

namespace pv {
namespace {

namespace fs = std::filesystem;

// The route's audio values differ from every option value used below, so the defaults test can
// tell a value taken from the route from one left over from an option.
class FolderAliasOptions : public test::FolderAliasFixture {
protected:
    FolderAliasOptions() {
        route.audio.m_nAudioFormat = 85;
        route.audio.m_nAudioBitrate = 64000;
        route.audio.m_nAudioRatio = 3;
        route.audio.m_strWmaProfileName = "Route.prx";
    }
    // Reads News from a line that has an output file name besides options.
    void ReadOptions(const std::string& options) {
        // Clearing the reporter makes Fatals hold only what this read raised. ReadLine rewrites
        // the central file with just this one line, so earlier calls leave no lines behind.
        reporter.Clear();
        const std::string line = "News;output_filename=News.htm;replace_file";
        // output_filename and replace_file always come first so that the read can succeed, and the
        // options under test follow them.
        ASSERT_TRUE(ReadLine(options.empty() ? line : line + ";" + options).ok());
        EXPECT_EQ(Fatals(), std::vector<std::string>{});
    }
};

TEST_F(FolderAliasOptions, EveryStoryOptionReachesItsField) {
    ReadOptions(
        "convert_text;no_index;replace_ordered_entry;ordered_entry=7;audio_format=80;audio_bitrate=128000;"
        "audio_ratio=2;userid=editor;password=s3cret;dont_purge_old_linked_files;audio_to_prepend=D:\\Sting.wav;"
        "audio_prepend_silence=250;append_prepended_audio;audio_append_silence=500;wma_profile_filename=Story.prx;"
        "template_name=Evening;move_first_links_to_top;WhoLabel=Who;sluglabel=x;datelabel=x;showlabel=x;timelabel=x;"
        "writerlabel=x;commandlabel=x;categorylabel=x;nextbroadcastfilelabel=x;user1label=x;user9label=x;"
        "texttemplatename=Story;linktemplatename=StoryLink;use_slug_for_filename;dont_modify_attachment_filenames;"
        "usenumberedoutputfilenamesforattachments;backuppath=D:\\Backup;copy_dat_file;use_original_filename;"
        "delete_linked_files_after_copy;confirmation=both");
    const StoryFileRecord::AliasOptions& o = story.options;
    EXPECT_TRUE(o.noIndex);
    EXPECT_TRUE(o.replaceOrderedEntry);
    EXPECT_EQ(o.orderedEntry, 7);
    EXPECT_EQ(o.audioFormat, 80);
    EXPECT_EQ(o.audioBitrate, 128000);
    EXPECT_EQ(o.audioRatio, 2);
    EXPECT_EQ(o.userId, "editor");
    EXPECT_EQ(o.password, "s3cret");
    EXPECT_TRUE(o.dontPurgeOldLinkedFiles);
    EXPECT_EQ(o.audioToPrepend, "D:\\Sting.wav");
    // No option names this flag; it is set because audio_to_prepend was given.
    EXPECT_TRUE(o.prependAudio);
    EXPECT_EQ(o.audioPrependSilence, 250);
    EXPECT_TRUE(o.appendPrependedAudio);
    EXPECT_EQ(o.audioAppendSilence, 500);
    EXPECT_EQ(o.wmaProfileFilename, "Story.prx");
    EXPECT_EQ(o.templateName, "Evening");
    // Giving template_name also switches template expansion off in the story's template state.
    EXPECT_FALSE(story.templateState.expansionEnabled);
    EXPECT_TRUE(o.moveFirstLinksToTop);
    EXPECT_EQ(o.textTemplateName, "Story");
    EXPECT_EQ(o.linkTemplateName, "StoryLink");
    EXPECT_TRUE(o.useSlugForFilename);
    EXPECT_TRUE(o.dontModifyAttachmentFilenames);
    EXPECT_TRUE(o.useNumberedOutputFilenamesForAttachments);
    // A backslash is added to the end of the backup path.
    EXPECT_EQ(o.backupPath, "D:\\Backup\\");
    EXPECT_TRUE(o.copyDatFile);
    EXPECT_TRUE(o.useOriginalFilename);
    // delete_linked_files_after_copy also sets copyLinkedFiles and clears dontCopyLinkedFiles, as
    // the linked-file test below shows case by case.
    EXPECT_TRUE(o.copyLinkedFiles);
    EXPECT_FALSE(o.dontCopyLinkedFiles);
    EXPECT_TRUE(o.deleteLinkedFilesAfterCopy);
    EXPECT_TRUE(o.receiptByFile);
    EXPECT_TRUE(o.receiptByEmail);
}

TEST_F(FolderAliasOptions, EveryReadStartsFromTheDefaultsAndTheRoutesAudioSettings) {
    story.work.storagePath = Location::Parse("D:\\Archive\\2026\\");
    story.work.archiveSubfolder = "2026";
    ReadOptions(
        "no_index;audio_format=80;texttemplatename=Story;template_name=Evening;backuppath=D:\\B;"
        "confirmation=file;templateextensionforextensionlessfiles=txt");
    // The read clears the storage path and archive subfolder that were set on the story before it.
    EXPECT_TRUE(story.work.storagePath.Empty());
    EXPECT_EQ(story.work.archiveSubfolder, "");
    // A read with no extra options must keep nothing from the previous one. The audio values
    // return to the route's 85, 64000, 3 and "Route.prx", the template names to their defaults,
    // and expansion is on again.
    ReadOptions("");
    const StoryFileRecord::AliasOptions& o = story.options;
    EXPECT_FALSE(o.noIndex);
    EXPECT_EQ(o.audioFormat, 85);
    EXPECT_EQ(o.audioBitrate, 64000);
    EXPECT_EQ(o.audioRatio, 3);
    EXPECT_EQ(o.wmaProfileFilename, "Route.prx");
    EXPECT_EQ(o.textTemplateName, "TextTemplate");
    EXPECT_EQ(o.linkTemplateName, "TextLinkTemplate");
    EXPECT_EQ(o.extensionlessTemplateExt, ".htm");
    EXPECT_EQ(o.templateName, "");
    EXPECT_TRUE(story.templateState.expansionEnabled);
    EXPECT_EQ(o.backupPath, "");
    EXPECT_FALSE(o.receiptByFile);
    EXPECT_EQ(o.userId, "");
}

// minfilesize and the three attachment options are stored in fileOptions, which lasts for the
// whole file rather than for one alias.
TEST_F(FolderAliasOptions, FourOptionsLastForTheWholeFileNotJustTheAlias) {
    WriteCentral(
        {"News;output_filename=News.htm;replace_file;minfilesize=500;overwrite_attachment_files;"
         "prepend_date_to_attachment_filenames;Prepend_Date_To_Attachment_Filenames_YYYY-MM-DD-",
         "Sports;output_filename=Sports.htm;replace_file;minfilesize=20"});
    ASSERT_TRUE(Read("News").ok());
    EXPECT_EQ(story.fileOptions.minFileSize, 500);
    ASSERT_TRUE(Read("Weather").ok());  // the first line again
    // Sports' own minfilesize replaces 500. The attachment flags set while reading News stay true,
    // even though the Sports line lacks them.
    ASSERT_TRUE(Read("Sports").ok());
    EXPECT_EQ(story.fileOptions.minFileSize, 20);
    EXPECT_TRUE(story.fileOptions.overwriteAttachmentFiles);
    EXPECT_TRUE(story.fileOptions.prependDateToAttachmentFilenames);
    EXPECT_TRUE(story.fileOptions.prependDashedDateToAttachmentFilenames);
    story.Reset();  // a new file
    // After the reset, the same Sports read leaves all three flags false, so only a reset clears
    // them.
    ASSERT_TRUE(Read("Sports").ok());
    EXPECT_FALSE(story.fileOptions.overwriteAttachmentFiles);
    EXPECT_FALSE(story.fileOptions.prependDateToAttachmentFilenames);
    EXPECT_FALSE(story.fileOptions.prependDashedDateToAttachmentFilenames);
}

// Each of copy_all_links_before_text, delete_linked_files_after_copy and dont_copy_linked_files
// writes all three flags, so the last one on the line decides.
// "dont_copy_linked_files;delete_linked_files_after_copy" therefore ends with copy and delete set.
TEST_F(FolderAliasOptions, TheLastLinkedFileOptionSetsAllThreeFlags) {
    const struct {
        std::string options;
        bool copy, dontCopy, deleteAfterCopy;
    } cases[] = {
        {"", false, false, false},
        {"copy_all_links_before_text", true, false, false},
        {"delete_linked_files_after_copy", true, false, true},
        {"dont_copy_linked_files", false, true, false},
        {"delete_linked_files_after_copy;copy_all_links_before_text", true, false, false},
        {"dont_copy_linked_files;delete_linked_files_after_copy", true, false, true},
        {"copy_all_links_before_text;dont_copy_linked_files", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ReadOptions(c.options);
        EXPECT_EQ(story.options.copyLinkedFiles, c.copy);
        EXPECT_EQ(story.options.dontCopyLinkedFiles, c.dontCopy);
        EXPECT_EQ(story.options.deleteLinkedFilesAfterCopy, c.deleteAfterCopy);
    }
}

// The value is matched without regard to case against file, email or both. Anything else clears
// both flags, including "mail", an empty value or the list "both,file".
TEST_F(FolderAliasOptions, ConfirmationSetsTheReceiptFlags) {
    const struct {
        std::string value;
        bool byFile, byEmail;
    } cases[] = {
        {"file", true, false}, {"FILE", true, false},  {"email", false, true}, {"EMail", false, true},
        {"Both", true, true},  {"mail", false, false}, {"", false, false},     {"both,file", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ReadOptions("confirmation=" + c.value);
        EXPECT_EQ(story.options.receiptByFile, c.byFile);
        EXPECT_EQ(story.options.receiptByEmail, c.byEmail);
    }
    // A later confirmation replaces the earlier one rather than adding to it, so both followed by
    // email leaves only the email flag.
    ReadOptions("confirmation=both;confirmation=email");
    EXPECT_FALSE(story.options.receiptByFile);
}

// Blanks are trimmed and a missing dot is added in front. An empty value or a bare key leaves the
// extension empty, unlike the ".htm" it keeps when the option is absent.
TEST_F(FolderAliasOptions, TheTemplateExtensionForExtensionlessFilesGetsItsDot) {
    const struct {
        std::string options, extension;
    } cases[] = {
        {"templateextensionforextensionlessfiles=txt", ".txt"},
        {"templateextensionforextensionlessfiles=.txt", ".txt"},
        {"TemplateExtensionForExtensionlessFiles = shtml ", ".shtml"},
        {"templateextensionforextensionlessfiles=", ""},
        {"templateextensionforextensionlessfiles", ""},
        {"", ".htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ReadOptions(c.options);
        EXPECT_EQ(story.options.extensionlessTemplateExt, c.extension);
    }
}

// Numbers are read from their leading digits with an optional minus sign. A value with no leading
// digits gives 0, and one beyond int range is clamped to 2147483647. The same reading applies to
// orderedEntry, minFileSize and the state's summaryLength.
TEST_F(FolderAliasOptions, IntegersAreTheirLeadingDigits) {
    const struct {
        std::string value;
        int number;
    } cases[] = {{"42", 42}, {"-12abc", -12}, {"x", 0}, {"", 0}, {"7 days", 7}, {"99999999999", 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ReadOptions("ordered_entry=" + c.value + ";minfilesize=" + c.value + ";summarylength=" + c.value);
        EXPECT_EQ(story.options.orderedEntry, c.number);
        EXPECT_EQ(story.fileOptions.minFileSize, c.number);
        EXPECT_EQ(state.summaryLength, c.number);
    }
}

TEST_F(FolderAliasOptions, RouteValuesAreResetAtEveryReadOrKeptForTheRun) {
    route.story.m_nSummaryOffset = 1;
    route.story.m_nSummaryLength = 150;
    route.story.m_nSummaryMinAdditionalSentenceLength = 40;
    route.story.m_nSummaryMaxAdditionalSentenceLength = 41;
    // The state is rebuilt so that it starts from the route's summary values set just above.
    state = RouteStoryState::From(route);
    EXPECT_EQ(state.summaryLength, 150);
    EXPECT_EQ(state.summaryMaxAdditionalSentenceLength, 41);

    WriteCentral(
        {"News;output_filename=News.htm;replace_file;EOL=<br>;nbsp=&nbsp;;linkoutputpath=D:\\Links;"
         "summaryoffset=5;summarylength=300;summaryminadditionalsentencelength=20;"
         "summarymaxadditionalsentencelength=60;addspacetoblanklines;dontrecompressmp3files;"
         "dont_prepend_number_to_unique_filename",
         "Sports;output_filename=Sports.htm;replace_file;eol;nbsp",
         "Feed;output_filename=Feed.xml;replace_file;rss;eol=<br/>;nbsp=<sp> & <tab>"});
    ASSERT_TRUE(Read("News").ok());
    EXPECT_TRUE(state.eolOverride);
    EXPECT_EQ(state.eol, "<br>");
    EXPECT_TRUE(state.nbspOverride);
    EXPECT_EQ(state.nbsp, "&nbsp");  // the ";" ends the option
    EXPECT_EQ(state.linkOutputPath, "D:\\Links\\");
    EXPECT_FALSE(state.rss);
    EXPECT_EQ(state.summaryOffset, 5);
    EXPECT_EQ(state.summaryLength, 300);
    EXPECT_EQ(state.summaryMinAdditionalSentenceLength, 20);
    EXPECT_EQ(state.summaryMaxAdditionalSentenceLength, 60);
    EXPECT_TRUE(state.addSpaceToBlankLines);
    EXPECT_TRUE(state.dontRecompressMp3Files);
    EXPECT_TRUE(state.dontPrependNumber);
    // The ";;" after the nbsp value leaves an empty piece, which is reported as an invalid option
    // with an empty name (hence the double blank); the read still succeeds.
    EXPECT_EQ(Fatals(), std::vector<std::string>{"Invalid option  in DBFolder.dat for alias News will be ignored."});

    // On the Sports line, bare eol and nbsp set their overrides with empty texts, and
    // linkOutputPath goes back to empty. summaryLength and the three flags keep the values from
    // News, so they last for the run.
    ASSERT_TRUE(Read("Sports").ok());
    EXPECT_TRUE(state.eolOverride);
    EXPECT_EQ(state.eol, "");
    EXPECT_TRUE(state.nbspOverride);
    EXPECT_EQ(state.nbsp, "");
    EXPECT_EQ(state.linkOutputPath, "");
    EXPECT_EQ(state.summaryLength, 300);
    EXPECT_TRUE(state.addSpaceToBlankLines);
    EXPECT_TRUE(state.dontRecompressMp3Files);
    EXPECT_TRUE(state.dontPrependNumber);

    ASSERT_TRUE(Read("Feed").ok());
    EXPECT_TRUE(state.rss);
    // With rss, "<" and ">" in the eol and nbsp values become references, while a bare "&" is kept
    // as written.
    EXPECT_EQ(state.eol, "&lt;br/&gt;");
    EXPECT_EQ(state.nbsp, "&lt;sp&gt; & &lt;tab&gt;");

    ASSERT_TRUE(Read("Weather").ok());  // the first line again: no rss
    // rss holds only for the read that set it, so reading the first line again turns it off and
    // brings back that line's eol.
    EXPECT_FALSE(state.rss);
    EXPECT_EQ(state.eol, "<br>");

    // The route is configuration: nothing of this reached it.
    EXPECT_EQ(route.story.m_nSummaryLength, 150);
}

// ---------------------------------------------------------------------------
// Over FTP

TEST_F(FolderAliasOptions, TheInputFoldersCopyOnAnFtpServerWithItsFoldersThere) {
    // The server's root holds the input folder's DBFolder.dat and an existing db folder, but no
    // templates folder, which lets the test see the reader create it.
    test::PyFtpServer server;
    fs::create_directories(server.Root() / "in" / "Pressvane");
    fs::create_directories(server.Root() / "db");
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server.Port());
    // Each FTP URL carries a "|user|password|" logon field, the form that the password masking
    // recognises.
    const std::string logon = "|" + server.User() + "|" + server.Password() + "|";
    test::WriteWholeFile(
        (server.Root() / "in" / "Pressvane" / "DBFolder.dat").string(),
        Lines({"News;database=" + url + "/db/" + logon + "news.mdb;template_directory=" + url + "/templates/[YYYY]" +
               logon + ";output_filename=" + url + "/web/" + logon + "News.htm;replace_file"}));
    // The central file names Central.htm, so the web/News.htm expected below shows that the input
    // folder's copy was read instead.
    WriteCentral({"News;output_filename=Central.htm"});
    route.relay.m_inDir = Location::Parse(url + "/in/" + logon);

    const Status status = Read("News");
    ASSERT_TRUE(status.ok()) << status.message() << "\n" << status.detail() << "\n" << reporter.AllText();
    EXPECT_EQ(story.options.databaseFolder.Written(), url + "/db/");
    // "[YYYY]" is replaced with the clock's year, 2026, and the folder is created on the server.
    // The database folder keeps only its folder part, without the logon or the file name.
    EXPECT_EQ(story.options.templateFolder.Written(), url + "/templates/2026" + logon + "/");
    EXPECT_TRUE(fs::is_directory(server.Root() / "templates" / "2026"));
    EXPECT_EQ(story.options.outputFilename, url + "/web/" + logon + "News.htm");
    // The user and password are taken from the logon fields of the URLs.
    EXPECT_EQ(story.options.userId, server.User());
    EXPECT_EQ(story.options.password, server.Password());
    EXPECT_EQ(Fatals(), std::vector<std::string>{});

    // A missing database folder on the server; no password in what is shown.
    WriteCentral({"News;database=" + url + "/nodb/" + logon + "news.mdb;output_filename=a.htm"});
    // The input folder now points where no DBFolder.dat exists, so the central file is read, and
    // its database folder is missing on the server.
    route.relay.m_inDir = Location::Parse(url + "/elsewhere/" + logon);
    EXPECT_FALSE(Read("News").ok());
    // The path is reported without its logon, and neither reporter's text contains the password.
    EXPECT_EQ(Fatals(), std::vector<std::string>{"Database path " + url + "/nodb/ does not exist."});
    EXPECT_EQ(reporter.AllText().find(server.Password()), std::string::npos);
    EXPECT_EQ(fileReporter.AllText().find(server.Password()), std::string::npos);
}

}  // namespace
}  // namespace pv
