#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "app/gui/AboutDialog.h"
#include "app/gui/ExitWarningDialog.h"
#include "app/gui/SplashDialog.h"
#include "app/gui/WatchWindow.h"
#include "support/TempDir.h"
#include "notify/TimeStamp.h"
#include "platform/Clock.h"

namespace pv::gui {
namespace {

QStringList Labels(const QWidget& dialog) {
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    return texts;
}

TEST(SmallDialogs, TheExitWarningWarnsAndMasksWhatIsTyped) {
    ExitWarningDialog warning(nullptr);
    EXPECT_EQ(warning.windowTitle(), "Warning!");
    EXPECT_EQ(Labels(warning), (QStringList{"Warning:", "This program is designed to operate 24 hours a day.",
                                            "If you exit, you will be unable to receive content from other stations.",
                                            "Password:"}));
    QLineEdit* password = warning.findChild<QLineEdit*>("password");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password->text().isEmpty());
    password->setText("VaNe");
    EXPECT_EQ(warning.Typed(), "VaNe");
}

// What an operator sees of a widget's text: it fits the widget when the
// widget is as large as its text needs (a wrapping label: as high as its
// lines at its width, and no word wider than that).
bool TextFits(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget); label && label->wordWrap()) {
        int widest = 0;
        for (const QString& word : label->text().split(' '))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(word));
        return label->heightForWidth(label->width()) <= label->height() && widest <= label->width();
    }
    const QSize needed = widget.minimumSizeHint().expandedTo(qobject_cast<const QLabel*>(&widget) ? widget.sizeHint()
                                                                                                   : QSize());
    return needed.width() <= widget.width() && needed.height() <= widget.height();
}

// The picture of a shown window: from the screen on a display (xvfb-run
// with QT_QPA_PLATFORM=xcb), else as the widget draws itself.
QPixmap Screenshot(QWidget& window) {
    if (QGuiApplication::platformName() == "xcb") return window.screen()->grabWindow(window.winId());
    return window.grab();
}

// The whole warning shows at the usual font and at a large one: every line
// has the room its wrapped text needs, nothing overlaps, and all lies inside
// the dialog.  A screenshot of each lands in the test output folder.
TEST(SmallDialogs, TheExitWarningShowsItsWholeTextAtAnyFontSize) {
    const QFont usual = QApplication::font();
    for (const int points : {9, 24}) {
        QFont font = usual;
        font.setPointSize(points);
        QApplication::setFont(font);
        ExitWarningDialog warning(nullptr);
        warning.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&warning));
        std::vector<QWidget*> parts;
        for (QWidget* child : warning.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible()) parts.push_back(child);
        EXPECT_EQ(parts.size(), 6u);  // three lines, "Password:", the field, the buttons
        for (QWidget* part : parts) {
            const QString what = qobject_cast<QLabel*>(part) ? qobject_cast<QLabel*>(part)->text() : part->objectName();
            EXPECT_TRUE(TextFits(*part)) << points << "pt: " << what.toStdString();
            EXPECT_TRUE(warning.rect().contains(part->geometry())) << points << "pt: " << what.toStdString();
            for (QWidget* other : parts)
                EXPECT_TRUE(other == part || !other->geometry().intersects(part->geometry()))
                    << points << "pt: " << what.toStdString();
        }
        QDir().mkpath(PRESSVANE_TEST_OUTPUT_DIR);
        const QString shot =
            QDir(PRESSVANE_TEST_OUTPUT_DIR).filePath(QString("exit-warning-%1pt-%2.png").arg(points).arg(QGuiApplication::platformName()));
        EXPECT_TRUE(Screenshot(warning).save(shot)) << shot.toStdString();
        std::printf("screenshot: %s\n", shot.toStdString().c_str());
    }
    QApplication::setFont(usual);
}

// A window started on a folder a running service serves says so and offers
// to watch it; watching shows the status log and heartbeat that service
// writes, and follows them as they grow.
TEST(SmallDialogs, AServedFolderIsWatchedReadOnly) {
    test::TempDir work;
    std::filesystem::create_directories(work.Path() / "Pressvane/INLOG");
    std::filesystem::create_directories(work.Path() / "beat");
    test::WriteWholeFile(work / "Pressvane/Pressvane.ini",
                         "[HeartBeat]\r\nEnable=Yes\r\nFilename=" + work.Folder() + "beat/Beat.txt\r\n");
    test::WriteWholeFile(work / "Pressvane/INLOG/12-13-2026.STSIN.log", "09:00:00 AM  12/13/2026  Checking.\r\n");
    test::WriteWholeFile(work / "beat/Beat.txt", "09:00:05 AM  12/13/2026  Waiting. Version 12.021\r\n");

    ServedFolderQuestion question(nullptr, work.Folder(), "process 4242 of user pressvane");
    EXPECT_EQ(Labels(question)[0], QString::fromStdString("The working folder " + work.Folder() +
                                                          " is already served by a running service (process 4242 "
                                                          "of user pressvane)."));
    ASSERT_NE(question.findChild<QPushButton*>("watch"), nullptr);
    EXPECT_EQ(question.findChild<QPushButton*>("watch")->text(), "&Watch read-only");
    ASSERT_NE(question.findChild<QPushButton*>("quit"), nullptr);

    WatchWindow watch(work.Folder(), "process 4242 of user pressvane");
    watch.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&watch));
    const auto pane = [&watch](const char* name) { return watch.findChild<QPlainTextEdit*>(name)->toPlainText(); };
    EXPECT_EQ(pane("statusLog"), "09:00:00 AM  12/13/2026  Checking.\n");
    EXPECT_EQ(pane("heartbeat"), "09:00:05 AM  12/13/2026  Waiting. Version 12.021\n");
    EXPECT_TRUE(watch.findChild<QPlainTextEdit*>("statusLog")->isReadOnly());
    test::WriteWholeFile(work / "Pressvane/INLOG/12-13-2026.STSIN.log",
                         "09:00:00 AM  12/13/2026  Checking.\r\n09:00:10 AM  12/13/2026  Checking.\r\n");
    watch.Refresh();
    EXPECT_EQ(pane("statusLog"), "09:00:00 AM  12/13/2026  Checking.\n09:00:10 AM  12/13/2026  Checking.\n");
    QDir().mkpath(PRESSVANE_TEST_OUTPUT_DIR);
    const QString shot = QDir(PRESSVANE_TEST_OUTPUT_DIR).filePath("watch-window.png");
    EXPECT_TRUE(Screenshot(watch).save(shot)) << shot.toStdString();
    std::printf("screenshot: %s\n", shot.toStdString().c_str());
}

TEST(SmallDialogs, TheAboutBoxNamesTheProductAndWhenItStarted) {
    const std::time_t started = platform::Clock::MakeLocalTime(2026, 12, 9, 14, 37, 5);
    AboutDialog about(nullptr, started);
    EXPECT_EQ(about.windowTitle(), "About Fernwick");
    const QStringList labels = Labels(about);
    EXPECT_TRUE(labels.contains("Fernwick"));
    EXPECT_TRUE(labels.contains("Version 12.021"));
    EXPECT_TRUE(labels.contains("Started : 14:37:05 PM 12/09/26")) << labels.join("|").toStdString();
    EXPECT_TRUE(labels.contains("This program also takes messages from other systems and posts them to the Quillmark "
                                "WIRE BROWSER"));
}

TEST(SmallDialogs, TheSplashShowsProductAndVersionWithoutACaption) {
    SplashDialog splash("Fernwick", "Version 12.021");
    const QStringList labels = Labels(splash);
    ASSERT_GE(labels.size(), 3);
    EXPECT_EQ(labels[0], "Fernwick");
    EXPECT_EQ(labels[1], "Version 12.021");
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
}

}  // namespace
}  // namespace pv::gui
