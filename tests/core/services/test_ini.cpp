#include "core/services/IniFile.h"

#include "scoped_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("VXPara.ini")) const { return dir_.filePath(name); }

    void writeBytes(const QString &file, const QByteArray &bytes) const
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray readBytes(const QString &file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(IniFileTest, ReadsEmptyForMissingFileSectionOrKey)
{
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("x")), QString());
    writeBytes(path(), "[Grid]\na=1\n");
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Other"), QStringLiteral("a")), QString());
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("b")), QString());
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(IniValue(QString(), false, QStringLiteral("Grid"), QStringLiteral("a")), QString());
}

TEST_F(IniFileTest, RoundTripsValuesVerbatim)
{
    // What a general settings class would alter: list commas, comment semicolons,
    // quotes, escapes, "=" and "#" inside values, and umlauts.
    const QStringList values = {
        QStringLiteral("SchlagNr#SchlagNr#1#70;Vorname#Vorname#0#150;"),
        QStringLiteral("D:\\Daten\\Feldra.db3"),
        QStringLiteral("a,b, c"),
        QStringLiteral("\"quoted\" and 'single'"),
        QStringLiteral("x=y==z"),
        QStringLiteral("Müller Straße ÄÖÜ äöü ß €"),
        QStringLiteral("; not a comment"),
        QStringLiteral("%41 \\n \\t"),
        QString(),
    };
    for (int i = 0; i < values.size(); ++i) {
        const QString key = QStringLiteral("dbgGrid%1").arg(i);
        EXPECT_EQ(IniValue(path(), true, QStringLiteral("Grid"), key, values.at(i)), QString());
    }
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("dbgGrid%1").arg(i)), values.at(i))
            << i;
    // Written as UTF-8, the values as given.
    EXPECT_TRUE(readBytes(path()).contains("dbgGrid5=Müller Straße ÄÖÜ äöü ß €\n"));
    // Nothing left behind by the atomic replace.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("VXPara.ini")});
}

TEST_F(IniFileTest, WriteKeepsEveryOtherLineAsItWas)
{
    writeBytes(path(), "; grid layouts\r\n"
                       "[Database]\r\n"
                       "\r\n"
                       "[Grid]\r\n"
                       "dbgGridKBunt = old value \r\n"
                       "# keep me\r\n"
                       "dbgGridKBoBea=A#B#0#200;\r\n"
                       "\r\n"
                       "[grid]\r\n"
                       "other=1\r\n");
    ASSERT_TRUE(WriteIniValue(path(), QStringLiteral("GRID"), QStringLiteral("dbggridkbunt"), QStringLiteral("new")));
    ASSERT_TRUE(WriteIniValue(path(), QStringLiteral("Grid"), QStringLiteral("dbgGridAnb"), QStringLiteral("n;")));
    ASSERT_TRUE(WriteIniValue(path(), QStringLiteral("Neu"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(readBytes(path()), QByteArray("; grid layouts\r\n"
                                            "[Database]\r\n"
                                            "\r\n"
                                            "[Grid]\r\n"
                                            "dbgGridKBunt=new\r\n"
                                            "# keep me\r\n"
                                            "dbgGridKBoBea=A#B#0#200;\r\n"
                                            "dbgGridAnb=n;\r\n"
                                            "\r\n"
                                            "[grid]\r\n"
                                            "other=1\r\n"
                                            "\r\n"
                                            "[Neu]\r\n"
                                            "k=v\r\n"));
    // Sections and keys compare without case; a repeated section still reads.
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("grid"), QStringLiteral("DBGGRIDKBOBEA")),
              QStringLiteral("A#B#0#200;"));
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Grid"), QStringLiteral("other")), QStringLiteral("1"));
}

TEST_F(IniFileTest, RefusesWhatWouldBreakTheFile)
{
    writeBytes(path(), "[Grid]\na=1\n");
    const QByteArray before = readBytes(path());
    EXPECT_FALSE(WriteIniValue(path(), QStringLiteral("Grid"), QStringLiteral("a"), QStringLiteral("x\n[Evil]")));
    EXPECT_FALSE(WriteIniValue(path(), QStringLiteral("Grid"), QStringLiteral("k=v"), QStringLiteral("1")));
    EXPECT_FALSE(WriteIniValue(path(), QStringLiteral("Grid"), QStringLiteral(" "), QStringLiteral("1")));
    EXPECT_FALSE(WriteIniValue(path(), QStringLiteral("Gr]id"), QStringLiteral("k"), QStringLiteral("1")));
    EXPECT_EQ(readBytes(path()), before);

    const QString nowhere = dir_.filePath(QStringLiteral("missing/VXPara.ini"));
    EXPECT_FALSE(WriteIniValue(nowhere, QStringLiteral("Grid"), QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_EQ(IniValue(nowhere, true, QStringLiteral("Grid"), QStringLiteral("a"), QStringLiteral("1")), QString());
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(IniFileTest, ReadsFilesWrittenOnWindows)
{
    writeBytes(path(), "\xEF\xBB\xBF[Message]\r\n21=Schl\xC3\xA4ge\r\n");
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Message"), QStringLiteral("21")), QStringLiteral("Schläge"));
    // Not UTF-8: read as Windows-1252.
    writeBytes(path(), "[Message]\r\n21=Schl\xE4ge \x80\r\n");
    EXPECT_EQ(IniValue(path(), false, QStringLiteral("Message"), QStringLiteral("21")), QStringLiteral("Schläge €"));
}

TEST_F(IniFileTest, ProgramIniValueReadsBesideTheProgram)
{
    {
        const ScopedProgramFolder folder(dir_.path() + QLatin1Char('/'));
        writeBytes(path(QStringLiteral("ZEDeza.ini")), "[Datei]\nDB=D:\\Daten\\Feldra.db3\n");
        EXPECT_EQ(ProgramFolder(), dir_.path() + QLatin1Char('/'));
        EXPECT_EQ(ProgramIniValue(QStringLiteral("DB"), QStringLiteral("ZEDeza.ini"), QStringLiteral("Datei")),
                  QStringLiteral("D:\\Daten\\Feldra.db3"));
    }
    const ScopedProgramFolder unset{QString()};
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}
