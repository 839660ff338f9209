// The grid frame over real datasets: what its cells show, its counter and
// sort, and the column layout kept in the parameter file.
#include "shell/FormDispatcher.h"
#include "core/widgets/GridFrame.h"

#include "db_fixture.h"
#include "messages.h"
#include "other_program.h"
#include "program_sandbox.h"
#include "write_failure.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QVBoxLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>


namespace {

struct GridFixture : ::testing::Test {
    GridFixture()
    {
        SetDefinitionsLibraryPath(kDefinitionsLibrary);
        PrgConf.ProgramFolder = QStringLiteral(DIDUD_BIN_DIR "/");
    }
    ~GridFixture() override
    {
        SetDefinitionsLibraryPath({});
        PrgConf = TPrgConf();
    }

    // A window with one frame on `table`, set up from the grid list.
    TfrmDBG *openFrame(const QString &table, const QString &listKey, const QString &layoutKey,
                       bool fill)
    {
        window = std::make_unique<QWidget>();
        window->resize(1000, 400);
        auto *panel = new QWidget(window.get());
        panel->setObjectName(QStringLiteral("pGridPanel"));
        panel->setGeometry(0, 0, 1000, 400);
        query = NewQuery(window.get(), QStringLiteral("uq") + table);
        source = NewDataSource(window.get(), QStringLiteral("uds") + table);
        SetupQuery(*query, *source, db, {.table = table});
        RunSql(*query, QStringLiteral("SELECT * FROM ") + table, true);
        TfrmDBG *frame = TfrmDBG::CreateFor(window.get(), QStringLiteral("frmTest"),
                                            {.gridColour = QColor(255, 251, 240), .fillColumns = fill});
        SetupGridColumns(frame, source, listKey, panel, true);
        LoadGridLayout(frame, layoutKey, paraIni, fill);
        return frame;
    }

    static QStringList titles(const TfrmDBG *frame)
    {
        QStringList t;
        const QHeaderView *h = frame->dbgGrid->horizontalHeader();
        for (int visual = 0; visual < h->count(); ++visual)
            t << frame->dbgGrid->model()->headerData(h->logicalIndex(visual), Qt::Horizontal).toString();
        return t;
    }
    static QString cell(const TfrmDBG *frame, int row, int visualColumn)
    {
        const int logical = frame->dbgGrid->horizontalHeader()->logicalIndex(visualColumn);
        return frame->dbgGrid->model()->index(row, logical).data().toString();
    }

    dbtest::TempDatabases dbs;
    QTemporaryDir home;
    QString paraIni = home.filePath(QStringLiteral("VORuzuv/Ini/VXPara.ini"));
    Database db;
    std::unique_ptr<QWidget> window;
    Dataset *query = nullptr;
    DataSource *source = nullptr;
};

// What of a grid a user cannot read whole: every title and cell text wider
// than its column leaves room for (the margins the style draws them with),
// and every column narrower than its list's width.
QStringList CutOrNarrowed(const TfrmDBG *frame, const QList<int> &listWidths)
{
    QStringList cut;
    const QTableView *view = frame->dbgGrid;
    const QHeaderView *header = view->horizontalHeader();
    const QAbstractItemModel *model = view->model();
    const int cellMargin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 1;
    const int titleMargin = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics cells(view->font());
    const QFontMetrics titles(header->font());
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        const int width = header->sectionSize(c);
        if (width < listWidths.value(c))
            cut << QStringLiteral("\"%1\" %2 wide, its list gives %3").arg(title).arg(width).arg(listWidths.value(c));
        if (titles.horizontalAdvance(title) + titleMargin > width)
            cut << QStringLiteral("title \"%1\" in %2").arg(title).arg(width);
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString text = model->index(r, c).data().toString();
            // As the style lays the text out (the delegate's measure), and
            // never less than its advance and margins.
            const int needs = std::max(cells.horizontalAdvance(text) + cellMargin,
                                       view->sizeHintForIndex(model->index(r, c)).width() + 1);
            if (!text.isEmpty() && needs > width)
                cut << QStringLiteral("\"%1\" in %2 (\"%3\")").arg(text).arg(width).arg(title);
        }
    }
    return cut;
}

QList<int> Widths(const TfrmDBG *frame)
{
    QList<int> widths;
    const QHeaderView *header = frame->dbgGrid->horizontalHeader();
    for (int i = 0; i < header->count(); ++i)
        widths << header->sectionSize(i);
    return widths;
}

TEST(GridLayoutCodec, ValueIsFieldTitleAlignmentWidthPerColumn)
{
    const QList<GridColumnLayout> columns{{"SchlagNr", "SchlagNr", 1, 70}, {"Vorname", "Vorname", 0, 150}};
    EXPECT_EQ(EncodeGridLayout(columns), QStringLiteral("SchlagNr#SchlagNr#1#70;Vorname#Vorname#0#150;"));
    EXPECT_EQ(DecodeGridLayout(EncodeGridLayout(columns)), columns);
    // Unreadable numbers give 0; text after the last ";" is no column.
    EXPECT_EQ(DecodeGridLayout(QStringLiteral(" Ort#Ort#x#y; Plz#Plz#2#70;Rest#")),
              (QList<GridColumnLayout>{{"Ort", "Ort", 0, 0}, {"Plz", "Plz", 2, 70}}));
    EXPECT_EQ(GridLayoutKey(QStringLiteral("KBoBea")), QStringLiteral("dbgGridKBoBea"));
}

TEST_F(GridFixture, CellsShowFormatsAndBlankEmptyDatesAndTheCounterFollows)
{
    db.open(dbs.withSchema(R"sql(
        INSERT INTO nmin (idSchlag, NminDatum, Nmin0, NminBer) VALUES
          (1, '1899-12-30', 12.345, 'a'), (1, '1000-01-01', 2, 'b'), (1, '1899-12-31', 7.5, 'c');
    )sql"));
    TfrmDBG *frame = openFrame(QStringLiteral("nmin"), QStringLiteral("KNMINGRID"), QStringLiteral("KNmin"), true);
    EXPECT_EQ(frame->meGrRec->text(), QStringLiteral("0/0")); // until the grid first paints
    EXPECT_FALSE(frame->bbtnGrEnd->icon().isNull());
    EXPECT_EQ(frame->dbgGrid->toolTip(), MessageText(Msg::GridHint));
    EXPECT_TRUE(frame->dbnGrid->isButtonVisible(DbNavigator::Delete));

    EXPECT_EQ(titles(frame).mid(0, 3), (QStringList{"Datum", "Nmin 0-30", "Nmin 30-60"}));
    EXPECT_EQ(cell(frame, 0, 0), QString());
    EXPECT_EQ(cell(frame, 1, 0), QString());
    EXPECT_EQ(cell(frame, 2, 0), QStringLiteral("31.12.1899"));
    EXPECT_EQ(cell(frame, 0, 1), QStringLiteral("12,35"));
    EXPECT_EQ(cell(frame, 2, 1), QStringLiteral("7,50"));

    window->show();
    QApplication::processEvents();
    frame->dbgGrid->viewport()->repaint();
    EXPECT_EQ(frame->meGrRec->text(), QStringLiteral("1/3"));

    // A click on a row moves the record; the counter says where.
    const QRect third = frame->dbgGrid->visualRect(frame->dbgGrid->model()->index(2, 1));
    QTest::mouseClick(frame->dbgGrid->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(query->recNo(), 3);
    frame->dbgGrid->viewport()->repaint();
    EXPECT_EQ(frame->meGrRec->text(), QStringLiteral("3/3"));
    EXPECT_EQ(frame->SelectedRowCount(), 1);

    // Title clicks sort by the column, ascending then descending.
    frame->dbgGridTitleClick(1);
    EXPECT_EQ(cell(frame, 0, 1), QStringLiteral("2,00"));
    frame->dbgGridTitleClick(1);
    EXPECT_EQ(cell(frame, 0, 1), QStringLiteral("12,35"));

    // The navigator moves the record without selecting rows.
    frame->ClearSelection();
    frame->dbnGrid->BtnClick(DbNavigator::Last);
    EXPECT_EQ(frame->dbgGrid->currentIndex().row(), 2);
    EXPECT_EQ(frame->SelectedRowCount(), 0);
}

// The row header marks the current record's row and follows the record
// wherever it moves: by key, by the navigator, by the program.
TEST_F(GridFixture, RowHeaderMarksTheCurrentRecordWhereverItMoves)
{
    db.open(dbs.withSchema(R"sql(
        INSERT INTO betrieb (Egnr, Vorname, Nachname) VALUES ('1', 'Anna', 'Albers'), ('2', 'Bernd', 'Brandt'),
                                                             ('3', 'Clara', 'Claasen');
    )sql"));
    TfrmDBG *frame = openFrame(QStringLiteral("betrieb"), QStringLiteral("BETGRID"), QStringLiteral("Betr"), false);
    window->show();
    QApplication::processEvents();
    const auto marks = [&] {
        QStringList m;
        for (int row = 0; row < frame->dbgGrid->model()->rowCount(); ++row)
            m << frame->dbgGrid->model()->headerData(row, Qt::Vertical).toString();
        return m;
    };
    const QString mark = QStringLiteral("\u25B6");
    EXPECT_EQ(marks(), (QStringList{mark, "", ""}));

    frame->dbgGrid->setFocus();
    QTest::keyClick(frame->dbgGrid, Qt::Key_Down);
    EXPECT_EQ(query->recNo(), 2);
    EXPECT_EQ(marks(), (QStringList{"", mark, ""}));
    frame->dbnGrid->BtnClick(DbNavigator::Last);
    EXPECT_EQ(marks(), (QStringList{"", "", mark}));
    query->setRecNo(1);
    EXPECT_EQ(marks(), (QStringList{mark, "", ""}));

    // On the screen: the header repaints where the mark comes and goes, so
    // the marked row's section shows it and the others look alike.
    frame->ClearSelection();
    QApplication::processEvents();
    query->setRecNo(3);
    QApplication::processEvents();
    QHeaderView *rowHeader = frame->dbgGrid->verticalHeader();
    const QPoint origin = rowHeader->viewport()->mapTo(window.get(), QPoint(0, 0));
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
    ASSERT_FALSE(shown.isNull());
    const auto section = [&](int row) {
        return shown.copy(origin.x(), origin.y() + rowHeader->sectionViewportPosition(row),
                          rowHeader->viewport()->width(), rowHeader->sectionSize(row));
    };
    EXPECT_EQ(section(0), section(1));
    EXPECT_NE(section(2), section(1));
}

TEST_F(GridFixture, LayoutIsStoredReadBackAndResetByResetGrids)
{
    db.open(dbs.withSchema(R"sql(
        INSERT INTO betrieb (Egnr, Vorname, Nachname, Plz) VALUES ('276', 'Hans', 'Becker', '24259');
    )sql"));
    TfrmDBG *frame = openFrame(QStringLiteral("betrieb"), QStringLiteral("BETGRID"), QStringLiteral("Betr"), false);
    const QStringList listTitles{"RegNr", "Vorname", "Nachname", "Strasse", "Plz", "Ort", "Zert.-Nr."};
    EXPECT_EQ(titles(frame), listTitles);

    // The user drags "Nachname" to the front and narrows "Vorname".
    QHeaderView *header = frame->dbgGrid->horizontalHeader();
    header->moveSection(2, 0);
    header->resizeSection(1, 111);
    SaveGridLayout(frame, QStringLiteral("Betr"), paraIni);

    const QString stored = QStringLiteral("Nachname#Nachname#0#200;Egnr#RegNr#2#130;Vorname#Vorname#0#111;"
                                          "Strasse#Strasse#0#200;Plz#Plz#2#70;Ort#Ort#0#180;UaidNr#Zert.-Nr.#0#130;");
    EXPECT_TRUE(sandbox::readBytes(paraIni).contains("[Grid]\ndbgGridBetr=" + stored.toUtf8() + "\n"))
        << sandbox::readBytes(paraIni).toStdString();

    // The next opening restores order, titles and widths, without filling.
    frame = openFrame(QStringLiteral("betrieb"), QStringLiteral("BETGRID"), QStringLiteral("Betr"), true);
    EXPECT_FALSE(frame->autoFillColumns());
    EXPECT_EQ(titles(frame).mid(0, 3), (QStringList{"Nachname", "RegNr", "Vorname"}));
    EXPECT_EQ(cell(frame, 0, 0), QStringLiteral("Becker"));
    EXPECT_EQ(frame->dbgGrid->horizontalHeader()->sectionSize(2), 111);
    EXPECT_EQ(EncodeGridLayout(frame->CurrentLayout()), stored);

    // "Reset Grids" (answered Yes) brings back the grid list's layout.
    {
        MessageRecorder messages;
        TPrgConf conf;
        conf.ParaIniPath = paraIni;
        OpenFormById(QStringLiteral("fmHilfeReset"), nullptr, conf);
    }
    EXPECT_FALSE(QFile::exists(paraIni));
    frame = openFrame(QStringLiteral("betrieb"), QStringLiteral("BETGRID"), QStringLiteral("Betr"), true);
    EXPECT_TRUE(frame->autoFillColumns());
    EXPECT_EQ(titles(frame), listTitles);
}

TEST_F(GridFixture, AFailedLayoutWriteKeepsTheFileAndIsReportedOncePerSave)
{
    db.open(dbs.withSchema("INSERT INTO betrieb (Egnr, Vorname, Nachname) VALUES ('276', 'Hans', 'Becker');"));
    TfrmDBG *frame = openFrame(QStringLiteral("betrieb"), QStringLiteral("BETGRID"), QStringLiteral("Betr"), false);
    const QByteArray before = "[Database]\n[Grid]\ndbgGridKult=KultName#Kultur#0#200;\n";
    sandbox::writeBytes(paraIni, before);

    MessageRecorder messages;
    {
        const ScopedFileSizeLimit diskFull(0);
        ASSERT_TRUE(diskFull.active());
        SaveGridLayout(frame, QStringLiteral("Betr"), paraIni);
        // A window with several grids stores them in one write: one message.
        SaveGridLayouts({{frame, QStringLiteral("KBunt")}, {frame, QStringLiteral("KBoBea")}}, paraIni);
    }
    EXPECT_EQ(sandbox::readBytes(paraIni), before);
    ASSERT_EQ(messages.size(), 2);
    for (const MessageRequest &shown : messages.shown) {
        EXPECT_EQ(shown.kind, MessageKind::Error);
        EXPECT_TRUE(shown.text.startsWith(QStringLiteral("Die Spaltenanordnung konnte nicht gespeichert werden")))
            << shown.text.toStdString();
        // Why, and what to do about it.
        EXPECT_TRUE(shown.text.contains(QStringLiteral("überschreitet die erlaubte Größe"))) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains(QStringLiteral("ulimit -f unlimited"))) << shown.text.toStdString();
    }

    // With room on the disk the same call stores every layout.
    SaveGridLayouts({{frame, QStringLiteral("KBunt")}, {frame, QStringLiteral("KBoBea")}}, paraIni);
    EXPECT_EQ(messages.size(), 2);
    const QByteArray after = sandbox::readBytes(paraIni);
    EXPECT_TRUE(after.startsWith(before)) << after.toStdString();
    EXPECT_TRUE(after.contains("\ndbgGridKBunt=Egnr#RegNr#") && after.contains("\ndbgGridKBoBea=Egnr#RegNr#"))
        << after.toStdString();
}

// A grid stretched at creation whose filling is switched off when its layout
// loads (no layout stored) opens with the widths of its column list, widened
// only where a title or a text needs more: a stretch for a grid that was
// never laid out does not stay.
TEST_F(GridFixture, ColumnsStretchedAtCreationTakeTheirListWidthsWhenFillingIsSwitchedOff)
{
    db.open(dbs.withSchema("INSERT INTO nmin (idSchlag, NminDatum) VALUES (1, '2024-03-01');"));
    window = std::make_unique<QWidget>();
    auto *panel = new QWidget(window.get());
    panel->setObjectName(QStringLiteral("pGridPanel"));
    query = NewQuery(window.get(), QStringLiteral("uqnmin"));
    source = NewDataSource(window.get(), QStringLiteral("udsnmin"));
    SetupQuery(*query, *source, db, {.table = QStringLiteral("nmin")});
    RunSql(*query, QStringLiteral("SELECT * FROM nmin"), true);
    TfrmDBG *frame = TfrmDBG::CreateFor(window.get(), QStringLiteral("frmTest"), {.fillColumns = true});
    SetupGridColumns(frame, source, QStringLiteral("KNMINGRID"), panel, true);
    LoadGridLayout(frame, QStringLiteral("KNmin"), paraIni, false);
    EXPECT_FALSE(frame->autoFillColumns());

    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(panel);
    window->resize(900, 300);
    window->show();
    QApplication::processEvents();
    QHeaderView *header = frame->dbgGrid->horizontalHeader();
    const QList<int> listWidths{80, 90, 90, 90, 100, 120};
    EXPECT_EQ(CutOrNarrowed(frame, listWidths).join(QLatin1Char('\n')).toStdString(), "");
    // Not stretched over the 900 pixels: no column half again as wide as
    // its list says.
    const QList<int> widths = Widths(frame);
    for (int i = 0; i < widths.size(); ++i)
        EXPECT_LT(widths.at(i), listWidths.at(i) * 3 / 2) << i;

    // Kept as the user leaves it afterwards.
    header->resizeSection(0, 40);
    window->resize(1000, 300);
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(0), 40);
}

TEST_F(GridFixture, StoredLayoutKeepsFormatsWithTheirFieldsAndToleratesOtherColumnCounts)
{
    db.open(dbs.withSchema("INSERT INTO nmin (idSchlag, NminDatum, Nmin0, NminBer) VALUES (1, '2024-03-01', 1.5, 'x');"));
    // The numeric column moved to the front, and one column fewer stored
    // than the grid list has (an older program's layout).
    WriteGridLayout(paraIni, QStringLiteral("KNmin"),
                    QStringLiteral("Nmin0#Nmin 0-30#1#90;NminDatum#Datum#2#80;Nmin30#Nmin 30-60#1#90;"
                                   "Nmin60#Nmin 60-90#1#90;NminGes#Nmin Gesamt#1#100;"));
    TfrmDBG *frame = openFrame(QStringLiteral("nmin"), QStringLiteral("KNMINGRID"), QStringLiteral("KNmin"), true);

    EXPECT_EQ(cell(frame, 0, 0), QStringLiteral("1,50"));
    EXPECT_EQ(cell(frame, 0, 1), QStringLiteral("01.03.2024"));
    EXPECT_EQ(titles(frame).value(5), QStringLiteral("N-Berechnung"));
    EXPECT_EQ(cell(frame, 0, 5), QStringLiteral("x"));
    EXPECT_GT(frame->dbgGrid->horizontalHeader()->sectionSize(5), 0);

    // Without a parameter file path nothing is read or written.
    SaveGridLayout(frame, QStringLiteral("KNmin"), QString());
    LoadGridLayout(frame, QStringLiteral("KNmin"), QString(), true);
    EXPECT_TRUE(frame->autoFillColumns());
}

} // namespace

namespace {

// Deleting the record being edited while a grid shows the list: the grid
// follows the removed row, and that move must not undo the delete or lose
// the record values it restores.
TEST_F(GridFixture, DeletingTheRecordBeingEditedRemovesItOnceAndKeepsTheOthers)
{
    db.open(dbs.withSchema(R"sql(
        INSERT INTO betrieb (Egnr, Vorname, Nachname) VALUES ('1', 'Anna', 'Albers'), ('2', 'Bernd', 'Brandt'),
                                                             ('3', 'Clara', 'Claasen');
    )sql"));
    TfrmDBG *frame = openFrame(QStringLiteral("betrieb"), QStringLiteral("BETGRID"), QStringLiteral("Betr"), false);
    ASSERT_EQ(query->recordCount(), 3);
    query->setRecNo(2);
    frame->dbgGrid->setCurrentIndex(frame->dbgGrid->model()->index(1, 0));

    query->edit();
    query->fieldByName(QStringLiteral("Nachname")).setAsString(QStringLiteral("geändert"));
    query->deleteRecord();

    EXPECT_EQ(query->recordCount(), 2);
    EXPECT_EQ(frame->dbgGrid->model()->rowCount(), 2);
    Dataset check;
    check.setDatabase(&db);
    check.setSql(QStringLiteral("SELECT Nachname FROM betrieb ORDER BY idBetrieb"));
    check.open();
    QStringList names;
    for (check.first(); !check.eof(); check.next())
        names << check.fieldByName(QStringLiteral("Nachname")).asString();
    EXPECT_EQ(names, (QStringList{"Albers", "Claasen"}));
}

} // namespace

namespace {

// A click on another row while another program holds the database
// exclusively: the move cannot read the clicked record's details, and the
// cursor goes back to the record shown. The lock is waited for once, not
// again for the way back: the user waits one busy timeout for the message,
// not two.
TEST_F(GridFixture, AClickThatALockRefusesWaitsForTheLockOnce)
{
    const QString path = dbs.withSchema(R"sql(
        INSERT INTO betrieb (idBetrieb, Egnr, Vorname, Nachname) VALUES (1, '1', 'Anna', 'Albers'), (2, '2', 'Bernd', 'Brandt');
        INSERT INTO schlag (idBetrieb, Jahr, SchlagNr, SchlagName) VALUES (1, '2025', 1, 'Koppel'), (2, '2025', 1, 'Heide');
    )sql");
    db.open(path);
    TfrmDBG *frame =
        openFrame(QStringLiteral("betrieb"), QStringLiteral("BETGRID"), QStringLiteral("Betr"), false);
    Dataset fields(window.get(), QStringLiteral("uqSchlag"));
    fields.setDatabase(&db);
    fields.setSql(QStringLiteral("SELECT * FROM schlag WHERE idBetrieb = ?"));
    fields.setMaster(query, QStringLiteral("idBetrieb"), QStringLiteral("idBetrieb"));
    fields.setDetailReadsByKey(true);
    fields.open();
    window->show();
    QApplication::processEvents();
    ASSERT_EQ(query->recNo(), 1);

    MessageRecorder messages;
    OtherProgram other(path);
    const int wait = 3000;
    db.setBusyTimeout(wait);
    other.lock("BEGIN EXCLUSIVE");
    QElapsedTimer clock;
    clock.start();
    QTableView *grid = frame->dbgGrid;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 0)).center());
    const qint64 elapsed = clock.elapsed();
    other.release();

    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
    EXPECT_EQ(query->recNo(), 1);
    // One wait and the work around it, far from a second wait.
    EXPECT_LT(elapsed, wait + wait / 2);
}

} // namespace


// Without a stored layout a column is as wide as its title and the texts it
// shows, whatever a user's records hold, and never narrower than its list
// says; texts that come later widen it too. A column the user sizes keeps
// its width, and a stored layout keeps its own.
TEST_F(GridFixture, WithoutAStoredLayoutColumnsFitTheirTitlesAndTexts)
{
    // The harvest list is not stretched, the fertilising list is; a long
    // crop and machine name, and titles wider than their list's widths.
    struct Case {
        const char *table, *listKey, *layoutKey;
        bool fill;
        const char *rows, *laterRow;
        QList<int> listWidths;
    };
    const Case cases[] = {
        {"ernte", "KERNGRID", "KErn", false,
         "INSERT INTO ernte (idSchlag, ErnDatum, ErnFrucht, ErnAussenP, ErnLager) VALUES "
         "(1, '2025-07-30', 'Wintergerste (zweizeilig) Sorte Sandra', 12.5, 'Halle 2');",
         "INSERT INTO ernte (idSchlag, ErnDatum, ErnFrucht, ErnLager) VALUES "
         "(1, '2025-08-02', 'W', 'Flachlager Hofstelle Nord, Zelle 14 (gekühlt)');",
         {80, 80, 60, 60, 60, 70, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60}},
        {"duengung", "KDGGRID", "KDg", true,
         "INSERT INTO duengung (idSchlag, DgTechnik, DgAnwender, DungName, DgMenge, DgDatum) VALUES "
         "(1, '7 Güllefass 15 m³ Schleppschuh', 'Lohnunternehmen Petersen', 'Rindergülle', 25, '2025-03-12');",
         "INSERT INTO duengung (idSchlag, DgTechnik, DungName, DgDatum) VALUES "
         "(1, '9 Kreiselstreuer', 'Kalkammonsalpeter mit Schwefel 24+6', '2025-04-02');",
         {120, 120, 110, 80, 50, 90, 80}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.listKey);
        window.reset();
        db.close();
        db.open(dbs.withSchema(c.rows, QLatin1String(c.table) + QStringLiteral(".db3")));
        TfrmDBG *frame = openFrame(QLatin1String(c.table), QLatin1String(c.listKey), QLatin1String(c.layoutKey), c.fill);
        window->show();
        QApplication::processEvents();
        EXPECT_EQ(CutOrNarrowed(frame, c.listWidths).join(QLatin1Char('\n')).toStdString(), "");

        // A record with longer texts comes in: its columns widen.
        db.execute(QString::fromUtf8(c.laterRow));
        RunSql(*query, QStringLiteral("SELECT * FROM ") + QLatin1String(c.table), true);
        QApplication::processEvents();
        EXPECT_EQ(query->recordCount(), 2);
        EXPECT_EQ(CutOrNarrowed(frame, c.listWidths).join(QLatin1Char('\n')).toStdString(), "");

        // The user narrows a column; it stays so while the rows change.
        QHeaderView *header = frame->dbgGrid->horizontalHeader();
        if (!c.fill) {
            header->resizeSection(3, 40);
            RunSql(*query, QStringLiteral("SELECT * FROM ") + QLatin1String(c.table), true);
            QApplication::processEvents();
            EXPECT_EQ(header->sectionSize(3), 40);
        }

        // A stored layout keeps its widths, however narrow.
        SaveGridLayout(frame, QLatin1String(c.layoutKey), paraIni);
        QString stored;
        for (const GridColumnLayout &column : frame->CurrentLayout())
            stored += QStringLiteral("%1#%2#%3#%4;").arg(column.field, column.title).arg(column.alignment).arg(30);
        WriteGridLayout(paraIni, QLatin1String(c.layoutKey), stored);
        frame = openFrame(QLatin1String(c.table), QLatin1String(c.listKey), QLatin1String(c.layoutKey), c.fill);
        window->show();
        QApplication::processEvents();
        EXPECT_EQ(Widths(frame), QList<int>(c.listWidths.size(), 30));
        QFile::remove(paraIni);
    }
}

// A long list is measured around what is in sight, not row by row to its
// end: a long text far down widens its column once it is scrolled into sight.
TEST_F(GridFixture, ALongListIsMeasuredAroundTheRowsInSight)
{
    db.open(dbs.withSchema(R"sql(
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
        INSERT INTO betrieb (Egnr, Nachname, Ort) SELECT i, 'Becker', 'Kiel' FROM n;
        UPDATE betrieb SET Ort = 'Neuenkirchen bei Bassum (Landkreis Diepholz), Ortsteil Süd' WHERE Egnr = '2500';
    )sql"));
    TfrmDBG *frame = openFrame(QStringLiteral("betrieb"), QStringLiteral("BETGRID"), QStringLiteral("Betr"), false);
    window->show();
    QApplication::processEvents();
    QTableView *grid = frame->dbgGrid;
    ASSERT_EQ(grid->model()->rowCount(), 3000);
    const int ort = 5;
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(ort), 180);

    grid->scrollTo(grid->model()->index(2499, ort));
    QApplication::processEvents();
    const QString longest = grid->model()->index(2499, ort).data().toString();
    const int cellMargin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1) + 1;
    EXPECT_GE(grid->horizontalHeader()->sectionSize(ort), QFontMetrics(grid->font()).horizontalAdvance(longest) + cellMargin);
}
