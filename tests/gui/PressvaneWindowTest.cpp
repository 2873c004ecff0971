/*
 * Tests the service's Qt window against a live service. Each test builds a working folder with one
 * copy route from in/ to out/ and a file already waiting, starts the service on it, and opens a
 * window bound to that service and to a StatusFeed the service reports through. Tests find widgets
 * by object name, press keys and click buttons, then check both the window and the service state
 * behind it. The failure test also pushes progress straight into the feed, so the service does no
 * work for it. TearDown stops the monitor before the window and the service are destroyed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/StatusFeed.h"
#include "app/gui/ExitWarningDialog.h"
#include "app/gui/PressvaneWindow.h"
#include "support/TempDir.h"

namespace pv::gui {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A working folder with one relay route and a file waiting in its input,
// the service started on it, and its window open.
class PressvaneWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(work.Path() / "Pressvane");
        fs::create_directories(work.Path() / "in");
        test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                             "[Pressvane]\r\nLog=Yes\r\nDelay=1\r\n[MoveFiles]\r\nIn0=" + work.Folder() +
                                 "in/\r\nOut0=" + work.Folder() + "out/\r\nScanTwice0=No\r\nProcessDatFiles0=No\r\n");
        test::WriteWholeFile(work / "in/bulletin.txt", "the news");
        // The file is dated a minute back before the service starts. The first test expects the
        // first pass to copy its 8 bytes to out/.
        fs::last_write_time(work / "in/bulletin.txt", fs::file_time_type::clock::now() - 1min);
        options.workingFolder = work.Folder();
        options.allowMultipleInstances = true;
        service = std::make_unique<CPressvaneDlg>(options, platform::DefaultClock());
        // The feed is added before OnInitDialog so that it sees the service's reports from the
        // start. The window reads the same feed.
        service->AddObserver(feed);
        service->OnInitDialog();
        window = std::make_unique<PressvaneWindow>(*service, feed, platform::DefaultClock(), false, nullptr);
        // ended stays at -1 until the window emits finished. The first test checks the recorded
        // result, and TearDown reads the sentinel.
        QObject::connect(window.get(), &QDialog::finished, [this](int result) { ended = result; });
        window->OnInitDialog();
        window->show();
    }
    void TearDown() override {
        // If a test did not end the window, its monitor is still running, and the exit request
        // lets JoinMonitor return. The window is released first because it was built on *service.
        if (ended < 0) service->RequestExit();
        service->JoinMonitor();
        window.reset();
        service.reset();
    }

    template <typename Widget>
    Widget& Find(const char* name) {
        // Searches everything under the window by object name, and reports a failure that names
        // the widget when none is found.
        Widget* widget = window->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }
    QString Text(const char* label) { return Find<QLabel>(label).text(); }
    QString Display() { return Find<QPlainTextEdit>("statusDisplay").toPlainText(); }
    bool PassShown() {
        // Waits up to 30 seconds for "Waiting." to appear in the display. The tests take this as
        // the end of the first pass.
        return QTest::qWaitFor([this] { return Display().contains("Waiting."); }, 30000);
    }
    // Answers the exit warning the next close request opens: the text
    // typed into its password field, then OK.
    void AnswerNextExitWarning(const QString& typed) {
        // The checks right after close() expect the warning to be answered already, so the answer
        // comes from a timer parented to the window. It polls every 20 ms while the warning is up.
        // A poll that finds no modal widget, or one with another name, does nothing. The first
        // poll that finds the warning stops the timer and deletes it, so each call answers one
        // warning.
        auto* answer = new QTimer(window.get());
        QObject::connect(answer, &QTimer::timeout, [answer, typed] {
            auto* warning = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!warning || warning->objectName() != "exitWarning") return;
            answer->stop();
            answer->deleteLater();
            warning->findChild<QLineEdit*>("password")->setText(typed);
            warning->accept();
        });
        answer->start(20);
    }

    test::TempDir work;
    StartupOptions options;
    StatusFeed feed;
    std::unique_ptr<CPressvaneDlg> service;
    std::unique_ptr<PressvaneWindow> window;
    int ended = -1;
};

// The window shows a pass as the console would, keeps running through
// Escape, a pause and a wrong exit word, and ends cleanly once the exit
// word (typed in capitals) confirmed the exit and the monitor finished.
TEST_F(PressvaneWindowTest, ShowsAPassAndEndsThroughTheExitWarning) {
    ASSERT_TRUE(PassShown()) << Display().toStdString();
    const QString folder = QString::fromStdString(work.Folder());
    EXPECT_EQ(window->windowTitle(), "Pressvane");
    EXPECT_EQ(Text("product"), "Fernwick (TM)");
    EXPECT_EQ(Text("version"), "Version 12.021");
    EXPECT_EQ(Text("runPath"), folder);
    EXPECT_TRUE(Text("startLine").startsWith("Last Started: ")) << Text("startLine").toStdString();
    EXPECT_EQ(Text("runningLine"), "Time Running: 0 Days 0 Hrs. 00 Min.");
    EXPECT_EQ(Text("connectionsLabel"), "Open FTP Connections:");
    EXPECT_EQ(Text("connections"), "0");
    EXPECT_EQ(Find<QCheckBox>("minimizeToTray").text(), "&Minimize to the System Tray");
    EXPECT_TRUE(Find<QCheckBox>("minimizeToTray").isChecked());
    const QString display = Display();
    for (const QString& line : {QString("Checking."), "Copying " + folder + "in/bulletin.txt FileSize: 8.",
                                "to " + folder + "out/bulletin.txt FileSize: 8.", QString("Success: Output FileSize: 8."),
                                QString("Waiting. Version 12.021")})
        EXPECT_TRUE(display.contains(line)) << line.toStdString() << "\n" << display.toStdString();
    // Line ends reach the display as bare newlines, with no '\r' left in its text.
    EXPECT_FALSE(display.contains('\r'));

    const QString shot = QDir(PRESSVANE_TEST_OUTPUT_DIR).filePath("pressvane-window.png");
    QDir().mkpath(PRESSVANE_TEST_OUTPUT_DIR);
    EXPECT_TRUE(window->grab().save(shot)) << shot.toStdString();
    // The path is printed so that the saved picture can be found from the test log.
    std::printf("screenshot: %s\n", shot.toStdString().c_str());

    // Escape, which a QDialog takes as reject, must neither hide the window nor ask the service to
    // exit.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::qWait(300);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(service->ExitRequested());

    QPushButton& pause = Find<QPushButton>("pause");
    EXPECT_EQ(pause.text(), "&Pause");
    QSystemTrayIcon* tray = window->findChild<QSystemTrayIcon*>();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->toolTip(), "Quillmark - Fernwick");
    pause.click();
    EXPECT_EQ(pause.text(), "&Unpause");
    EXPECT_TRUE(service->Paused());
    // A timer tick passes during the wait, and the check shows that the tick leaves the paused
    // title in place.
    QTest::qWait(300);  // a tick goes by: the title stays
    EXPECT_EQ(window->windowTitle(), "Pressvane - Paused");
    EXPECT_EQ(tray->toolTip(), "Quillmark - Fernwick - Paused");
    pause.click();
    EXPECT_EQ(pause.text(), "&Pause");
    EXPECT_FALSE(service->Paused());
    EXPECT_EQ(window->windowTitle(), "Pressvane");
    EXPECT_EQ(tray->toolTip(), "Quillmark - Fernwick");

    // With a wrong word, close() returns without an exit request and the window stays open.
    AnswerNextExitWarning("wrong");
    window->close();
    EXPECT_FALSE(service->ExitRequested());
    EXPECT_TRUE(window->isVisible());

    // The exit word in capitals is accepted. The window finishes only after the monitor does,
    // which is why the wait allows 30 seconds.
    AnswerNextExitWarning("VANE");
    window->close();
    EXPECT_TRUE(service->ExitRequested());
    ASSERT_TRUE(QTest::qWaitFor([this] { return ended >= 0; }, 30000));
    EXPECT_EQ(ended, PressvaneWindow::kEndedResult);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(service->MonitorFinished());
    service->JoinMonitor();
    service->OnTimer();
    EXPECT_EQ(test::ReadWholeFile(work / "out/bulletin.txt"), "the news");
    std::string log;
    // Every INLOG file is read into one string, so the success line may sit in any of them.
    for (const auto& entry : fs::directory_iterator(work / "Pressvane/INLOG")) log += test::ReadWholeFile(entry.path());
    EXPECT_NE(log.find("Success: Output FileSize: 8."), std::string::npos) << log;
}

// A route's failure stands under the status display, which gives up the
// room for it, until the route next succeeds.
TEST_F(PressvaneWindowTest, AFailureStandsUnderTheDisplayUntilItsRouteSucceeds) {
    ASSERT_TRUE(PassShown());
    QLabel& failures = Find<QLabel>("lastFailures");
    QPlainTextEdit& display = Find<QPlainTextEdit>("statusDisplay");
    EXPECT_TRUE(failures.isHidden());
    // This is the display's room before any failure. The failure label must fit inside it, and the
    // display must get exactly this back once the failure clears.
    const QRect whole = display.geometry();
    const FileFound found{"/in/a/", "/in/a/one.txt", "one.txt", 4, 0};
    const std::string error = "10:00:01 AM  12/13/2026  Error copying one.txt\r\nNo space left";
    feed.OnProgress(found, {"Copying", false, "Copying"});
    // The error text has a CRLF between its two parts.
    feed.OnProgress(OutputFailed{OutputStep::copy, "/out/one.txt", "No space left", "one.txt", "/in/a/one.txt"},
                    {error, true, error});
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.isVisible(); }, 5000));
    // The CRLF shows as " | ", which keeps the failure on one line.
    EXPECT_EQ(failures.text(), "Last failure: 10:00:01 AM  12/13/2026  Error copying one.txt | No space left");
    // The display keeps its top and now ends above the label. The label stays within the display's
    // old bottom and is at least as tall as its text asks.
    EXPECT_LT(display.geometry().bottom(), failures.geometry().top());
    EXPECT_EQ(display.geometry().top(), whole.top());
    EXPECT_LE(failures.geometry().bottom(), whole.bottom());
    EXPECT_LE(failures.sizeHint().height(), failures.height());
    QDir().mkpath(PRESSVANE_TEST_OUTPUT_DIR);
    const QString shot = QDir(PRESSVANE_TEST_OUTPUT_DIR).filePath("pressvane-window-failure.png");
    EXPECT_TRUE(window->grab().save(shot)) << shot.toStdString();
    std::printf("screenshot: %s\n", shot.toStdString().c_str());

    // The same found file is replayed and then delivered, so the route succeeds. After the pass
    // ends, the label hides and the display is restored.
    feed.OnProgress(found, {"Copying", false, "Copying"});
    feed.OnProgress(OutputDelivered{"/out/one.txt", 4}, {"Success", true, "Success"});
    feed.OnProgress(PassEnded{}, {"Waiting.", false, "Waiting."});
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.isHidden(); }, 5000));
    EXPECT_EQ(display.geometry(), whole);
}

// With no notification area (none offscreen) minimising is ordinary, and
// the box's choice is written back to the settings file.
TEST_F(PressvaneWindowTest, WithoutATrayTheWindowMinimisesAndTheBoxIsWrittenBack) {
    ASSERT_TRUE(PassShown());
    // Offscreen there is no notification area, so minimising with the box checked still leaves the
    // window visible and merely minimised.
    window->showMinimized();
    QTest::qWait(50);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
    window->showNormal();
    QTest::qWait(50);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());

    // Each click writes the box's new state to Pressvane.ini straight away. With the box
    // unchecked, minimising also keeps the window visible.
    Find<QCheckBox>("minimizeToTray").click();
    EXPECT_NE(test::ReadWholeFile(work / "Pressvane/Pressvane.ini").find("Minimize To System Tray=No\r\n"),
              std::string::npos);
    window->showMinimized();
    QTest::qWait(50);
    EXPECT_TRUE(window->isVisible());
    Find<QCheckBox>("minimizeToTray").click();
    EXPECT_NE(test::ReadWholeFile(work / "Pressvane/Pressvane.ini").find("Minimize To System Tray=Yes\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace pv::gui
