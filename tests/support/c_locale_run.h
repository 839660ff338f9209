#pragma once
// Runs the current test once more in a child process of the same test program,
// in the environment of a fresh machine that sets no language: LC_ALL and
// LANG are "C", LANGUAGE and the other LC_ variables are unset. The test does
// its work in the child only:
//
//     if (!RunsUnderCLocale())
//         return;
//
// The parent waits for the child and fails when the child's run failed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

inline bool RunsUnderCLocale()
{
    if (qEnvironmentVariable("DIDUD_C_LOCALE_RUN") == QLatin1String("1")) {
        // The program gives the environment back as it found it: the programs
        // it starts keep the user's settings.
        EXPECT_EQ(qgetenv("LC_ALL"), QByteArray("C"));
        return true;
    }
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys())
        if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANGUAGE"))
            environment.remove(name);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    environment.insert(QStringLiteral("DIDUD_C_LOCALE_RUN"), QStringLiteral("1"));

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    const bool ended = child.waitForFinished(300000);
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                && output.contains(QLatin1String("[  PASSED  ] 1 test")))
        << output.toStdString();
    return false;
}
