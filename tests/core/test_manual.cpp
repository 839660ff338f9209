// The two manuals as the build lays them out (bin/Feldrahilfe.pdf and
// bin/A2CHilfe.pdf), read back with poppler's pdftotext and pdfinfo: an
// example record is one line, a table row and a heading with its first lines
// are never torn across pages, the text fills the page's width, a file name is
// never split, each manual carries its own title, and where both tell the same
// thing they tell it alike and as the program does it.
#include "definitions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

const QString kUserManual = S("Feldrahilfe");
const QString kTransferManual = S("A2CHilfe");

QString Pdf(const QString &manual) { return S(DIDUD_BIN_DIR "/") + manual + S(".pdf"); }
QString HtmlSource(const QString &manual) { return S(DIDUD_TEST_SOURCE_DIR "/docs/manual/") + manual + S(".html"); }

QString ToolOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A manual's text, one entry per page, each page's lines as laid out.
QStringList PagesOf(const QString &manual)
{
    return ToolOutput(S("pdftotext"), {S("-layout"), S("-enc"), S("UTF-8"), Pdf(manual), S("-")})
        .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
}

QStringList ManualPages() { return PagesOf(kUserManual); }

// The whole text with every run of blanks and line ends made one blank.
QString FlowingText(const QString &manual) { return PagesOf(manual).join(QLatin1Char(' ')).simplified(); }

qsizetype PageOf(const QStringList &pages, const QString &text)
{
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (pages.at(i).contains(text))
            return i;
    return -1;
}

QString DecodeEntities(QString text)
{
    return text.replace(S("&lt;"), S("<")).replace(S("&gt;"), S(">")).replace(S("&amp;"), S("&"));
}

QString WithoutTags(const QString &html)
{
    return DecodeEntities(QString(html).remove(QRegularExpression(S("<[^>]*>")))).simplified();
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

TEST(Manuals, EachCarriesATitleOfItsOwn)
{
    const struct {
        QString manual;
        const char *title;
    } cases[] = {{kUserManual, "didud – Benutzerhandbuch"}, {kTransferManual, "ANDI zu CSV - Konverter – Hilfe"}};
    for (const auto &c : cases) {
        const QString info = ToolOutput(S("pdfinfo"), {Pdf(c.manual)});
        const QRegularExpressionMatch title = QRegularExpression(S("(^|\\n)Title:\\s*([^\\n]*)")).match(info);
        ASSERT_TRUE(title.hasMatch()) << "pdfinfo (poppler-utils) reads " << c.manual.toStdString();
        EXPECT_EQ(title.captured(2).trimmed(), S(c.title)) << c.manual.toStdString();
        // The same title heads the first page.
        const QStringList pages = PagesOf(c.manual);
        ASSERT_FALSE(pages.isEmpty());
        EXPECT_TRUE(pages.first().simplified().contains(S(c.title))) << c.manual.toStdString();
    }
}

TEST(Manuals, TextFillsThePageWidthAndStaysInsideIt)
{
    for (const QString &manual : {kUserManual, kTransferManual}) {
        const QString boxes = ToolOutput(S("pdftotext"), {S("-bbox-layout"), Pdf(manual), S("-")});
        const QRegularExpressionMatch page = QRegularExpression(S("<page width=\"([0-9.]+)\"")).match(boxes);
        ASSERT_TRUE(page.hasMatch()) << manual.toStdString();
        const double width = page.captured(1).toDouble();
        const double rightMargin = 20.0 / 25.4 * 72.0; // 20 mm, in points
        double widest = 0;
        auto lines = QRegularExpression(S("<line xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"")).globalMatch(boxes);
        while (lines.hasNext())
            widest = std::max(widest, lines.next().captured(1).toDouble());
        // Full lines reach the right margin, and nothing runs past it.
        EXPECT_GT(widest, 0.88 * width) << manual.toStdString();
        EXPECT_LT(widest, width - rightMargin + 1.0) << manual.toStdString();
    }
}

TEST(Manuals, NoFileNameIsSplitAcrossLines)
{
    // Every name set as code in the source (files, folders, keys) is found
    // whole on one line of the laid-out text, as often as the source has it.
    for (const QString &manual : {kUserManual, kTransferManual}) {
        const QString html = ReadText(HtmlSource(manual));
        ASSERT_FALSE(html.isEmpty()) << manual.toStdString();
        const QStringList lines = PagesOf(manual).join(QLatin1Char('\n')).split(QLatin1Char('\n'));
        QStringList names;
        auto codes = QRegularExpression(S("<code>(.*?)</code>"), QRegularExpression::DotMatchesEverythingOption)
                         .globalMatch(html);
        while (codes.hasNext()) {
            const QString name = WithoutTags(codes.next().captured(1));
            if (!name.contains(QLatin1Char(' ')) && name.size() > 3)
                names << name;
        }
        ASSERT_FALSE(names.isEmpty()) << manual.toStdString();
        for (const QString &name : names) {
            qsizetype whole = 0;
            for (const QString &line : lines)
                whole += line.count(name);
            EXPECT_GE(whole, names.count(name)) << manual.toStdString() << ": " << name.toStdString();
        }
    }
}

TEST(Manuals, TellTheTransferTableAndTheRefusedCharactersAlikeAndAsTheProgramDoes)
{
    // Message 39 refuses a path holding any character of the definition list
    // DNOT; both manuals name those characters, all of them, one by one.
    RealDefinitions definitions;
    const QString refused = GetDefinition(S("DNOT"));
    ASSERT_FALSE(refused.isEmpty());
    QStringList characters;
    for (const QChar c : refused)
        characters << QString(c);
    const QString row = characters.join(QLatin1Char(' '));

    for (const QString &manual : {kUserManual, kTransferManual}) {
        const QString text = FlowingText(manual);
        ASSERT_FALSE(text.isEmpty()) << manual.toStdString();
        EXPECT_TRUE(text.contains(row)) << manual.toStdString() << " lacks " << row.toStdString();
        // The window empties the transfer table when it opens; every run
        // empties it again together with reading the export in, so a refused
        // or failed reading leaves it as it was.
        for (const char *phrase : {"wenn sich das Fenster öffnet", "wie sie vor dem Lauf war"})
            EXPECT_TRUE(text.contains(S(phrase))) << manual.toStdString() << " lacks " << phrase;
    }
}

TEST(Manuals, DescribeTheTransferWindowsInputsByTheirLabels)
{
    // The captions the window shows beside or on its inputs: a label named
    // after its input (lA2CJahr beside seA2CJahr), a radio group's title, a
    // check box's text.
    const QString form = ReadText(S(DIDUD_TEST_SOURCE_DIR "/app/forms/fmA2C.ui"));
    ASSERT_FALSE(form.isEmpty());
    QStringList captions;
    auto labels = QRegularExpression(S("<widget class=\"QLabel\" name=\"l(A2C\\w+)\">\\s*<property name=\"text\">"
                                       "<string>([^<]*)</string>"))
                      .globalMatch(form);
    while (labels.hasNext()) {
        const QRegularExpressionMatch label = labels.next();
        if (form.contains(QRegularExpression(S("name=\"(me|se)") + label.captured(1) + S("\""))))
            captions << DecodeEntities(label.captured(2));
    }
    auto titled = QRegularExpression(S("<widget class=\"RadioGroup\".*?name=\"title\"><string>([^<]*)</string>"),
                                     QRegularExpression::DotMatchesEverythingOption)
                      .globalMatch(form);
    while (titled.hasNext())
        captions << DecodeEntities(titled.next().captured(1));
    auto checked = QRegularExpression(S("<widget class=\"CheckBox\" name=\"[^\"]*\">\\s*<property name=\"text\"><string>([^<]*)</string>"))
                       .globalMatch(form);
    while (checked.hasNext())
        captions << DecodeEntities(checked.next().captured(1));
    ASSERT_GE(captions.size(), 7) << captions.join(S(" | ")).toStdString();

    // Each manual's table of the window's inputs: a row per input, headed by
    // its caption, or by "ohne Beschriftung" for an input that has none.
    for (const QString &manual : {kUserManual, kTransferManual}) {
        const QRegularExpressionMatch table =
            QRegularExpression(S("<table class=\"eingaben\">(.*?)</table>"), QRegularExpression::DotMatchesEverythingOption)
                .match(ReadText(HtmlSource(manual)));
        ASSERT_TRUE(table.hasMatch()) << manual.toStdString();
        QStringList heads;
        auto rows = QRegularExpression(S("<tr><td>(.*?)</td>"), QRegularExpression::DotMatchesEverythingOption)
                        .globalMatch(table.captured(1));
        while (rows.hasNext())
            heads << WithoutTags(rows.next().captured(1));
        for (const QString &head : heads)
            EXPECT_TRUE(captions.contains(head) || head.startsWith(S("ohne Beschriftung")))
                << manual.toStdString() << ": " << head.toStdString();
        for (const QString &caption : captions)
            EXPECT_TRUE(heads.contains(caption)) << manual.toStdString() << " lacks " << caption.toStdString();
    }
}

TEST(UserManual, TellsHowToStartWhereTheRecordsLiveAndHowToBackThemUp)
{
    const QString text = FlowingText(kUserManual);
    for (const char *part : {"scripts/run.sh", "build-run/bin/didud", "sample/Feldra.db3", "Hans Becker",
                             "Marie Jürgensen", "~/.local/share/didud/", "ZEDeza.ini", "Datensicherung",
                             "Sicherung zurückspielen", "solange didud geschlossen ist"})
        EXPECT_TRUE(text.contains(S(part))) << part;
}
