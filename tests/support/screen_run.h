#pragma once
// Runs the current test once more in a child process of the same test program
// whose one screen has the given size, on the platform the tests use
// (offscreen, 96 dots per inch like a desktop's): a window the program shows
// maximized, and every window it lays over that one, then take the sizes they
// take on such a screen. The test does its work in the child only:
//
//     if (!RunsOnScreen({1366, 768}))
//         return;
//
// The parent waits for the child and fails when the child's run failed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

inline bool RunsOnScreen(const QSize &size)
{
    const QString mark = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    if (qEnvironmentVariable("DIDUD_SCREEN_RUN") == mark) {
        EXPECT_EQ(QGuiApplication::primaryScreen()->size(), size);
        return true;
    }
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());

    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    const QByteArray json = QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,)"
                                           R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}],)"
                                           R"( "windowFrameMargins": false})")
                                .arg(size.width())
                                .arg(size.height())
                                .toUtf8();
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.flush());
    file.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("DIDUD_SCREEN_RUN"), mark);

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    const bool ended = child.waitForFinished(540000);
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                && output.contains(QLatin1String("[  PASSED  ] 1 test")))
        << output.toStdString();
    return false;
}
