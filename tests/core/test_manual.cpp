// The user manual as the build lays it out (bin/Feldrahilfe.pdf), read back
// page by page with pdftotext: an example record is one line, a table row and
// a heading with its first lines are never torn across pages.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

// The manual's text, one entry per page, each page's lines as laid out.
QStringList ManualPages()
{
    QProcess pdftotext;
    pdftotext.start(S("pdftotext"), {S("-layout"), S("-enc"), S("UTF-8"), S(DIDUD_BIN_DIR "/Feldrahilfe.pdf"), S("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
}

qsizetype PageOf(const QStringList &pages, const QString &text)
{
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (pages.at(i).contains(text))
            return i;
    return -1;
}

} // namespace

TEST(Manual, ExamplesTableRowsAndHeadingsStayWhole)
{
    const QStringList pages = ManualPages();
    ASSERT_GT(pages.size(), 5) << "pdftotext (poppler-utils) reads the built manual";

    // Each record of the crop-file example on a line of its own, unbroken.
    const QString all = pages.join(QLatin1Char('\n'));
    for (const char *record : {"Nr;Code;Kultur;von;bis;N;P2O5;K2O;MgO;S;CaO;Typ;Gruppe",
                               "1;115;Winterweichweizen;2023;2030;230;70;55;20;20;0;Getreide;AL",
                               "2;311;Winterraps;2015;2030;200;90;80;35;40;0;Ölsaaten;AL"}) {
        EXPECT_TRUE(all.contains(QRegularExpression(QStringLiteral("(^|\\n)\\s*") + QRegularExpression::escape(S(record))
                                                    + QStringLiteral("\\s*\\n"))))
            << record;
    }

    // The menu table on one page, from its head to its last row.
    const qsizetype menu = PageOf(pages, S("Menü     "));
    ASSERT_GE(menu, 0);
    for (const char *cell : {"Stammdaten pflegen", "Reset Grids, Hilfe, Info", "Übersichten und", "siehe Abschnitt 4",
                             "das Programm beenden"})
        EXPECT_EQ(PageOf(pages, S(cell)), menu) << cell;

    // No heading ends a page: its first lines follow it.
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QStringList lines = pages.at(i).split(QLatin1Char('\n'));
        while (!lines.isEmpty() && QRegularExpression(S("^\\s*(\\d+)?\\s*$")).match(lines.last()).hasMatch())
            lines.removeLast(); // blank lines and the page number
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_FALSE(QRegularExpression(S("^\\s*\\d+(\\.\\d+)?\\.? [A-ZÄÖÜ]")).match(lines.last()).hasMatch())
            << "page " << i + 1 << " ends with " << lines.last().toStdString();
    }
}
