// The report engine on small templates: what the preparation lays out, page
// by page and band by band, without a display or a printer.
#include "reports/ReportEngine.h"
#include "reports/ReportRenderer.h"

#include "core/data/Dataset.h"
#include "core/services/FormatSettings.h"

#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using windowtest::TempDatabase;

// Row 1 feeds the number and date cases. Rows 2 and 3 carry dates that the format cases expect to
// print blank, and row 3 has NULL for both the amount and the choice.
const char *const kSql = R"(
CREATE TABLE rec (id INTEGER PRIMARY KEY, Name TEXT, Menge REAL, Tag DATE, Wahl TEXT);
INSERT INTO rec VALUES (1, 'Erster', 1234.5, '2024-05-10', '0');
INSERT INTO rec VALUES (2, 'Zweiter', 0.125, '1000-01-01', '1');
INSERT INTO rec VALUES (3, 'Dritter', NULL, '1899-12-30', NULL);
)";

// Attributes go into the opening tag and bands become its content, so a call without attributes
// still yields a valid page element.
QString Page(const QString &bands, const QString &attributes = {})
{
    return QStringLiteral("<page %1>%2</page>").arg(attributes, bands);
}

// An A4 sheet with 10 mm margins on every side leaves 277 mm of printable height, which the
// page-break arithmetic below relies on.
QByteArray Template(const QString &pages)
{
    return QStringLiteral("<report name=\"Probe\" pageWidth=\"210\" pageHeight=\"297\" marginLeft=\"10\" "
                          "marginTop=\"10\" marginRight=\"10\" marginBottom=\"10\">%1</report>")
        .arg(pages)
        .toUtf8();
}

// One dataset over the table is shared by two report datasets: frdsAll walks every row, and
// frdsCur is limited to the record under the cursor. Templates reach both by object name.
class ReportEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        records.setDatabase(&db.db());
        records.setSql(QStringLiteral("SELECT * FROM rec ORDER BY id"));
        records.open();
        // This puts the cursor on "Zweiter", which frdsCur and the summary's plain field reference
        // read. The first test also checks that preparation leaves the cursor here.
        records.setRecNo(2);
        all.setObjectName(QStringLiteral("frdsAll"));
        all.setDataset(&records);
        current.setObjectName(QStringLiteral("frdsCur"));
        current.setDataset(&records);
        current.setRangeBegin(ReportRangeBegin::Current);
        current.setRangeEnd(ReportRangeEnd::Current);
        report.setDataSets({&all, &current});
    }

    // The template is parsed anew on each call, so a test can prepare several templates one after
    // another on the same report. The result is false when the progress callback cancels.
    bool prepare(const QString &pages, const ReportProgress &progress = {})
    {
        report.setTemplate(ParseReportTemplate(Template(pages), QStringLiteral("probe.lrf")));
        return report.prepare(progress);
    }

    QStringList texts(int page = 0) const { return report.prepared().pages.at(size_t(page)).texts(); }

    // Declared first, so it is constructed before the database and destroyed last. Every expected
    // number therefore uses a comma for decimals and a dot for grouping.
    DecimalSeparatorGuard comma{QLatin1Char(',')};
    TempDatabase db{QString::fromUtf8(kSql)};
    Dataset records;
    ReportDataSet all;
    ReportDataSet current;
    Report report;
};

TEST_F(ReportEngineTest, DataBandRunsOverItsDatasetsRangeAndLeavesTheCursor)
{
    ASSERT_TRUE(prepare(Page(QStringLiteral(
        "<band kind=\"data\" dataset=\"frdsAll\" height=\"5\"><text w=\"50\" h=\"5\">[frdsAll.Name]</text></band>"
        "<band kind=\"data\" dataset=\"frdsCur\" height=\"5\"><text w=\"50\" h=\"5\">nur [frdsCur.name]</text></band>"
        "<band kind=\"summary\" height=\"5\"><text w=\"80\" h=\"5\">[COUNT(frdsAll)] Zeilen, aktuell [frdsAll.Name]</text></band>"))));
    // The lowercase "name" still resolves to the Name column. The summary's "aktuell Zweiter"
    // shows that the cursor is back on record 2 once the data band ends.
    EXPECT_EQ(texts(), (QStringList{"Erster", "Zweiter", "Dritter", "nur Zweiter", "3 Zeilen, aktuell Zweiter"}));
    EXPECT_EQ(records.recNo(), 2);
}

TEST_F(ReportEngineTest, FormatsValuesAsTheUserReadsThem)
{
    struct Case {
        const char *reference;
        QStringList expected; // rows 1, 2, 3
    };
    // Worked cases: 0.125 at n2 rounds up to "0,13", and NULL prints as zero. "[[" gives a literal
    // bracket, so "[[[frdsAll.id]]" reads as "[", then the id, then "]".
    const Case cases[] = {
        {"[frdsAll.Menge|n2]", {"1.234,50", "0,13", "0,00"}},
        {"[frdsAll.Menge|n4]", {"1.234,5000", "0,1250", "0,0000"}},
        {"[frdsAll.Tag]", {"10.05.2024", "", ""}},
        {"[frdsAll.Tag|date]", {"10.05.2024", "", ""}},
        {"[frdsAll.Wahl|choice:Nein;Ja]", {"Nein", "Ja", "Nein"}}, // never chosen: as the radio group shows it
        {"[frdsAll.Wahl|check]", {"", "X", ""}},
        {"[[[frdsAll.id]]", {"[1]", "[2]", "[3]"}},
    };
    for (const Case &c : cases) {
        // The reference is escaped because it sits inside XML text.
        ASSERT_TRUE(prepare(Page(QStringLiteral("<band kind=\"data\" dataset=\"frdsAll\" height=\"5\">"
                                                "<text w=\"50\" h=\"5\">%1</text></band>")
                                     .arg(QString::fromUtf8(c.reference).toHtmlEscaped()))));
        QStringList got;
        // A data band is laid out once per row, so each band's only item holds one row's text.
        for (const PreparedBand &band : report.prepared().pages.at(0).bands)
            got << band.items.at(0).text;
        EXPECT_EQ(got, c.expected) << c.reference;
    }
    ASSERT_TRUE(prepare(Page(QStringLiteral(
        "<band kind=\"summary\" height=\"5\"><text w=\"50\" h=\"5\">[SUM(frdsAll.Menge)|n2]</text></band>"))));
    // 1234.5 + 0.125 = 1234.625, with NULL adding nothing, which rounds to "1.234,63".
    EXPECT_EQ(texts(), QStringList{"1.234,63"});
}

TEST_F(ReportEngineTest, HiddenPagesAreLeftOutAndLongDataRunsOnWithHeaders)
{
    QString rows;
    for (int i = 0; i < 60; ++i)
        rows += QStringLiteral("INSERT INTO rec (Name) VALUES ('Zeile %1');").arg(i);
    // The dataset is reopened so that it sees the 60 new rows; 63 rows in all.
    db.exec(rows);
    records.close();
    records.open();

    const QString header = QStringLiteral("<band kind=\"pageHeader\" height=\"10\"><text w=\"80\" h=\"10\">Kopf</text></band>"
                                          "<band kind=\"pageFooter\" height=\"8\"><text w=\"80\" h=\"8\">Seite [PAGE] von [PAGES]</text></band>");
    const QString table = QStringLiteral("<band kind=\"columnHeader\" height=\"6\"><text w=\"80\" h=\"6\">Spalte</text></band>"
                                         "<band kind=\"data\" dataset=\"frdsAll\" height=\"6\"><text w=\"80\" h=\"6\">[frdsAll.Name]</text></band>"
                                         "<band kind=\"summary\" height=\"6\"><text w=\"80\" h=\"6\">Ende</text></band>");
    report.setTemplate(ParseReportTemplate(Template(Page(header + QStringLiteral("<band kind=\"title\" height=\"6\"><text w=\"50\" h=\"6\">Eins</text></band>"))
                                                    + Page(header + QStringLiteral("<band kind=\"title\" height=\"6\"><text w=\"50\" h=\"6\">Zwei</text></band>"))
                                                    + Page(header + table))));
    // Hiding template page 1 drops "Zwei". That is why the prepared pages trace back to template
    // pages 0, 2 and 2, and why [PAGES] counts 3.
    report.setPageVisible(1, false);
    report.setPageVisible(7, true); // no such page: nothing happens
    ASSERT_TRUE(report.prepare());

    const PreparedDocument &doc = report.prepared();
    // 63 rows of 6 mm on 277 - 10 - 8 - 6 mm per page: 42 on the first
    // table page, the rest with the summary on the second.
    ASSERT_EQ(doc.pages.size(), 3u);
    EXPECT_EQ(doc.pages[0].templatePage, 0);
    EXPECT_EQ(doc.pages[1].templatePage, 2);
    EXPECT_EQ(doc.pages[2].templatePage, 2);
    EXPECT_EQ(texts(0), (QStringList{"Kopf", "Eins", "Seite 1 von 3"}));
    const QStringList second = texts(2);
    EXPECT_EQ(second.front(), "Kopf");
    EXPECT_EQ(second.at(1), "Spalte");
    EXPECT_EQ(second.at(second.size() - 2), "Ende");
    EXPECT_EQ(second.back(), "Seite 3 von 3");
    // Each of the two table pages repeats the page header, the column header and the footer, which
    // makes the six fixed texts. What remains is the 63 rows plus "Ende".
    EXPECT_EQ(texts(1).size() + texts(2).size() - 6, 63 + 1); // rows + summary
    // 287 mm is the page height minus the bottom margin. The tolerance absorbs floating-point
    // error from adding band heights.
    for (const PreparedPage &page : doc.pages)
        for (const PreparedBand &band : page.bands)
            EXPECT_LE(band.rect.bottom(), 287.0 + 1e-6);
}

TEST_F(ReportEngineTest, EnterViewCallbackPaintsPicturesThatHaveTextLines)
{
    QStringList seen;
    // The callback gets each item's text lines and a view of it. Only a picture with text is
    // painted; an empty picture is left without an image.
    report.onEnterView = [&](const QStringList &lines, ReportView &view) {
        seen << QStringLiteral("%1:%2").arg(view.isPicture() ? "Bild" : "Text", lines.join(QLatin1Char('/')));
        if (view.isPicture() && !lines.isEmpty()) {
            QImage image(view.pixelSize(), QImage::Format_RGB32);
            image.fill(Qt::red);
            view.setPicture(image);
        }
    };
    ASSERT_TRUE(prepare(Page(QStringLiteral(
        "<band kind=\"title\" height=\"60\"><text w=\"50\" h=\"5\">[frdsCur.Name]</text>"
        "<picture y=\"10\" w=\"50.8\" h=\"25.4\">Diagramm</picture><picture y=\"40\" w=\"10\" h=\"10\"></picture></band>"))));
    EXPECT_EQ(seen, (QStringList{"Text:Zweiter", "Bild:Diagramm", "Bild:"}));
    const auto &items = report.prepared().pages.at(0).bands.at(0).items;
    // 50.8 × 25.4 mm is 2 × 1 inch, which comes to 600 × 300 pixels, so the view's pixel size is
    // taken at 300 dpi.
    EXPECT_EQ(items[1].picture.size(), QSize(600, 300));
    EXPECT_TRUE(items[2].picture.isNull());
    // And the renderer draws it where the picture stands.
    const QImage page = RenderPageImage(report.prepared().pages.at(0), 100);
    // The page is rendered at 100 dpi. The point at 30 mm across and 32 mm down lies inside the
    // picture whether or not the 10 mm margins are counted.
    EXPECT_EQ(page.pixelColor(int(30 / 25.4 * 100), int(32 / 25.4 * 100)), QColor(Qt::red));
}

TEST_F(ReportEngineTest, CancelInTheProgressLeavesNoDocument)
{
    int calls = 0;
    const QString band = QStringLiteral("<band kind=\"data\" dataset=\"frdsAll\" height=\"5\"><text w=\"50\" h=\"5\">[frdsAll.Name]</text></band>");
    // The test expects three calls, so done counts from zero: 0 and 1 continue, and 2 cancels.
    // prepare then returns false.
    EXPECT_FALSE(prepare(Page(band), [&](int done, int total) {
        EXPECT_EQ(total, 3);
        ++calls;
        return done < 2;
    }));
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(report.prepared().isEmpty());
}

TEST_F(ReportEngineTest, LongTextsWrapAndGrowTheirBandInsteadOfBeingCut)
{
    // A 32-character sentence repeated twelve times is far wider than the 60 mm wrapped cell, so
    // the stretching band has to grow well past its 5 mm.
    const QString longText = QString(QStringLiteral("Sehr lange Bemerkung zur Ernte. ")).repeated(12);
    db.exec(QStringLiteral("UPDATE rec SET Name = '%1' WHERE id = 1").arg(longText));
    records.close();
    records.open();
    ASSERT_TRUE(prepare(Page(QStringLiteral(
        "<band kind=\"data\" dataset=\"frdsAll\" height=\"5\" stretch=\"true\">"
        "<text w=\"20\" h=\"5\" frame=\"all\">[frdsAll.id]</text>"
        "<text x=\"20\" w=\"60\" h=\"5\" wrap=\"true\" frame=\"all\">[frdsAll.Name]</text></band>"
        "<band kind=\"summary\" height=\"5\"><text w=\"10\" h=\"5\">Summe aller Mengen</text></band>"))));
    const auto &bands = report.prepared().pages.at(0).bands;
    EXPECT_GT(bands[0].rect.height(), 15.0);
    EXPECT_DOUBLE_EQ(bands[0].items[0].rect.height(), bands[0].rect.height()); // frames stay closed
    // The summary starts right below the grown band and keeps its own 5 mm height.
    EXPECT_DOUBLE_EQ(bands[1].rect.top(), bands[0].rect.bottom());
    EXPECT_DOUBLE_EQ(bands[1].rect.height(), 5.0);
    // A one-line text too wide for its place gets smaller or wraps, never cut.
    const PreparedItem &narrow = report.prepared().pages.at(0).bands.back().items.at(0);
    EXPECT_TRUE(narrow.wrap || narrow.font.pointSize < 9.0);
}

TEST_F(ReportEngineTest, AChangedTemplateFileTakesEffectOnTheNextLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Wechsel.lrf"));
    const auto write = [&path](const char *name) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("<report name=\"") + name + "\"><page/></report>");
    };
    Report report;
    // The repeated name and the return to "Erster" make any answer served from an earlier read
    // show up as a wrong name.
    for (const char *name : {"Erster", "Erster", "Zweiter", "Erster"}) {
        write(name);
        report.loadFromFile(path);
        EXPECT_EQ(report.reportTemplate().name, QString::fromUtf8(name));
    }
    // A template made unreadable is not answered from what was read before.
    QFile(path).remove();
    EXPECT_THROW(report.loadFromFile(path), ReportError);
}

TEST_F(ReportEngineTest, TemplateFaultsAreErrorsThatNameThem)
{
    QTemporaryDir dir;
    Report loader;
    try {
        loader.loadFromFile(dir.filePath(QStringLiteral("Fehlt.lrf")));
        ADD_FAILURE() << "a missing template loaded";
    } catch (const ReportError &error) {
        // The error text names the missing file.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("Fehlt.lrf")));
    }
    QFile broken(dir.filePath(QStringLiteral("Kaputt.lrf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<report><page><band kind=\"wolke\"/></page></report>");
    broken.close();
    EXPECT_THROW(loader.loadFromFile(broken.fileName()), ReportError);
    // A band of an unknown kind fails the whole load, and the loader then counts as not loaded.
    EXPECT_FALSE(loader.isLoaded());

    // The four cases are an unknown field, an unknown dataset, an unknown format and an unclosed
    // bracket. Each surfaces at preparation, not at parsing.
    for (const char *bad : {"[frdsAll.Gibtsnicht]", "[frdsNix.Name]", "[frdsAll.Name|n9x]", "[frdsAll.Name"}) {
        EXPECT_THROW(prepare(Page(QStringLiteral("<band kind=\"data\" dataset=\"frdsAll\" height=\"5\">"
                                                 "<text w=\"50\" h=\"5\">%1</text></band>")
                                      .arg(QString::fromUtf8(bad)))),
                     ReportError)
            << bad;
    }
}

TEST_F(ReportEngineTest, CsvHasALinePerRowOfTextsAndQuotesWhatNeedsIt)
{
    db.exec(QStringLiteral("UPDATE rec SET Name = 'A;B \"C\"' WHERE id = 1"));
    records.close();
    records.open();
    ASSERT_TRUE(prepare(Page(QStringLiteral(
        "<band kind=\"columnHeader\" height=\"10\"><text x=\"30\" w=\"20\" h=\"5\">Menge\ndt</text><text w=\"30\" h=\"5\">Name</text>"
        "<text y=\"5\" w=\"50\" h=\"5\">zweite Zeile</text><text y=\"5\" w=\"50\" h=\"5\" fill=\"#eeeeee\"></text></band>"
        "<band kind=\"data\" dataset=\"frdsAll\" height=\"5\"><text w=\"30\" h=\"5\">[frdsAll.Name]</text>"
        "<text x=\"30\" w=\"20\" h=\"5\">[frdsAll.Menge|n2]</text><line x1=\"0\" y1=\"5\" x2=\"50\" y2=\"5\"/></band>"))));
    // Within a line, texts are ordered by x, so "Name" comes before "Menge dt", and the newline
    // becomes a space. The empty filled text and the rule add nothing. The field holding ';' and
    // quotes is quoted with its quotes doubled, and lines end in CRLF.
    EXPECT_EQ(DocumentCsv(report.prepared()),
              QByteArray("Name;Menge dt\r\nzweite Zeile\r\n\"A;B \"\"C\"\"\";1.234,50\r\nZweiter;0,13\r\nDritter;0,00\r\n"));
    // The search ignores case and answers with the indexes of the pages that hold the text.
    EXPECT_EQ(FindInDocument(report.prepared(), QStringLiteral("zweiter")), QList<int>{0});
}

} // namespace
