// The shared form routines, and the proof that a window made of a .ui file
// and an assignment list loads and saves a record with no per-field code:
// the plant-protection and agri-environment panels of the record card,
// bound by the real lists ZUW_KPSM and ZUW_KAUM, over the program's schema.
#include "core/data/Dataset.h"
#include "core/services/DllFunc.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/KartFunc.h"
#include "core/widgets/TransferFields.h"

#include "ui_record_window.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>


using windowtest::TempDatabase;

namespace {

// Seed rows run after the schema script. PsmAusw marks two of the four products ('X' and 'j'), so
// only those two reach the product combo. The psmanw row names a measure '5 …' that has no
// massnahme row, stores '1000-01-01' as PsmWarte and holds a CR LF in PsmBemerk. The trigger
// aborts any update that sets AumZusAng to 'boom', which lets a test make the apply fail inside
// the database.
const QString kRows = QString::fromUtf8(
    "INSERT INTO psm (idPsm, Produkt, Typ, PsmAusw) VALUES"
    " (1, 'Roundup', 'H', 'X'), (2, 'Folicur', 'F', 'j'), (3, 'Altmittel', 'I', 'N'), (4, 'Ohne', 'I', '');"
    "INSERT INTO anwender (idAnw, AnwName) VALUES (1, 'Bauer'), (2, 'Müller');"
    "INSERT INTO technik (idTechnik, TechnikTyp) VALUES (1, 'Feldspritze'), (2, 'Rückenspritze');"
    "INSERT INTO massnahme (idMassn, MassnArt) VALUES (1, 'Unkraut'), (2, 'Pilze');"
    "INSERT INTO psmanw (idPsmAnw, idSchlag, PsmTechnik, PsmAnwender, Produkt, PsmMenge, PsmFl, PsmDatum,"
    " PsmMassn, PsmKostHa, PsmWasser, PsmDuesen, PsmTemp, PsmWind, PsmWarte, PsmBemerk) VALUES"
    " (1, 7, '1 Feldspritze', '2 Müller', '1 Roundup', 2.5, 12.3456, '2024-04-10', '5 Gelöschte Maßnahme',"
    " 45.5, '300', 'ID 120-03', 14.5, 'schwach', '1000-01-01', 'Blattläuse' || char(13) || char(10) || 'am Rand');"
    "INSERT INTO aum (idAum, idSchlag, AumVerf, NDurchg, AumDatVon, AumDatBis, AumZusAng, AumMahd) VALUES"
    " (1, 7, 'A2 Gewässerrandstreifen', 'j', '2024-01-01', NULL, 'Grünland', '1');"
    "CREATE TRIGGER aum_boom BEFORE UPDATE ON aum WHEN NEW.AumZusAng = 'boom'"
    " BEGIN SELECT RAISE(ABORT, 'boom'); END;");

// Builds the record window from its generated form class over a temporary database, opens one
// dataset per table and fills the four lookup combos before any test runs. Members are built in
// declaration order, so db exists before the datasets that are given its connection and is
// destroyed after them.
class RecordWindowTest : public ::testing::Test {
protected:
    RecordWindowTest()
        : db(QString::fromUtf8(testdb::schemaSql()) + kRows)
    {
        // The transfer routines look controls up by object name among the children of window, so
        // the generated controls must belong to it.
        ui.setupUi(&window);
        // Lookup tables are read in key order, and the combos keep that order: item 0 of the
        // product combo is '1 Roundup', item 1 '2 Folicur'.
        open(psm, QStringLiteral("SELECT * FROM psm ORDER BY idPsm"), QStringLiteral("psm"));
        open(anwender, QStringLiteral("SELECT * FROM anwender ORDER BY idAnw"), QStringLiteral("anwender"));
        open(technik, QStringLiteral("SELECT * FROM technik ORDER BY idTechnik"), QStringLiteral("technik"));
        open(massn, QStringLiteral("SELECT * FROM massnahme ORDER BY idMassn"), QStringLiteral("massnahme"));
        open(psmanw, QStringLiteral("SELECT * FROM psmanw"), QStringLiteral("psmanw"));
        open(aum, QStringLiteral("SELECT * FROM aum"), QStringLiteral("aum"));
        // The extra column names the marker: only rows whose PsmAusw counts as marked are listed,
        // which is 2 of the 4 products here.
        FillLookupCombo(ui.cbKPsmProdukt, psm, QStringLiteral("idPsm"), QStringLiteral("Produkt"),
                        QStringLiteral("PsmAusw"));
        FillLookupCombo(ui.cbKPsmAnwender, anwender, QStringLiteral("idAnw"), QStringLiteral("AnwName"));
        FillLookupCombo(ui.cbKPsmTechnik, technik, QStringLiteral("idTechnik"), QStringLiteral("TechnikTyp"));
        FillLookupCombo(ui.cbKPsmMassn, massn, QStringLiteral("idMassn"), QStringLiteral("MassnArt"));
    }

    // The database, SQL and updating table are all set before open; the updating table is where a
    // saved edit of this dataset is written.
    void open(Dataset &ds, const QString &sql, const QString &table)
    {
        ds.setDatabase(&db.db());
        ds.setSql(sql);
        ds.setUpdatingTable(table);
        ds.open();
    }

    // Each list copies the current row of its own dataset into the controls of the one shared
    // window.
    void load()
    {
        TransferFields(&window, psmanw, TransferDirection::Load, QStringLiteral("ZUW_KPSM"));
        TransferFields(&window, aum, TransferDirection::Load, QStringLiteral("ZUW_KAUM"));
    }

    // QTest key and mouse events only reach controls of a window that is shown and active. An
    // ASSERT that fails here returns from this helper only, not from the test.
    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Replaces the whole text as a user would: Ctrl+A selects it, Backspace removes it, then the
    // new text is typed key by key. The controls therefore see real edits rather than a set text.
    void typeInto(QWidget *control, const QString &text)
    {
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(control, Qt::Key_Backspace);
        TypeKeys(control, text);
    }

    // Orders by the selected column itself and takes the highest value. Wherever this is called,
    // psmanw and aum hold one row each, so the result is that row's value.
    QVariant stored(const QString &table, const QString &column)
    {
        return db.value(QStringLiteral("SELECT %1 FROM %2 ORDER BY 1 DESC LIMIT 1").arg(column, table));
    }

    RealDefinitions definitions;
    // Records each message instead of showing it, so a test can check its text, kind and buttons,
    // or that none came.
    MessageRecorder messages{MessageAnswer::No};
    TempDatabase db;
    Dataset psm, anwender, technik, massn, psmanw, aum;
    QWidget window;
    Ui::RecordWindow ui;
};

TEST_F(RecordWindowTest, WindowFromUiFileLoadsAndSavesARecordWithNoPerFieldCode)
{
    // Only the products marked for selection are offered, as "<key> <name>".
    ASSERT_EQ(ui.cbKPsmProdukt->count(), 2);
    // Key order puts '2 Folicur' at index 1, after '1 Roundup'.
    EXPECT_EQ(ui.cbKPsmProdukt->itemText(1), QStringLiteral("2 Folicur"));

    load();
    EXPECT_EQ(ui.cbKPsmProdukt->currentText(), QStringLiteral("1 Roundup"));
    EXPECT_EQ(ui.cbKPsmAnwender->currentText(), QString::fromUtf8("2 Müller"));
    // Measure 5 has no row, so no item is chosen. The combo still shows the stored text, and the
    // save below writes it back unchanged.
    EXPECT_EQ(ui.cbKPsmMassn->currentIndex(), -1);
    EXPECT_EQ(ui.cbKPsmMassn->text(), QString::fromUtf8("5 Gelöschte Maßnahme"));
    // Amounts are shown with a decimal comma and the decimals the list gives the control: 2.5 with
    // four decimals becomes '2,5000'.
    EXPECT_EQ(ui.fseKPsmMenge->text(), QStringLiteral("2,5000"));
    EXPECT_EQ(ui.fseKPsmFl->text(), QStringLiteral("12,3456"));
    EXPECT_EQ(ui.deKPsmDat->text(), QStringLiteral("10.04.2024"));
    EXPECT_EQ(ui.meKPsmKost->text(), QStringLiteral("45,50"));
    EXPECT_EQ(ui.seKPsmWasser->text(), QStringLiteral("300"));
    EXPECT_EQ(ui.fseKPsmTemp->text(), QStringLiteral("14,50"));
    // The stored '1000-01-01' is how an empty date is kept, and it loads as blank.
    EXPECT_EQ(ui.deKPsmWarte->text(), QString());
    // The stored CR LF appears as a single line break in the memo; the save turns it back into CR
    // LF.
    EXPECT_EQ(ui.memKPsmBemerk->toPlainText(), QString::fromUtf8("Blattläuse\nam Rand"));
    EXPECT_EQ(ui.cbKAumVerf->currentIndex(), 1);
    // A stored 'j' reads as ticked.
    EXPECT_TRUE(ui.chbKAumNdurch->isChecked());
    EXPECT_EQ(ui.deKAumDatVon->text(), QStringLiteral("01.01.2024"));
    EXPECT_EQ(ui.deKAumDatBis->text(), QString());
    EXPECT_EQ(ui.meKAumZusAng->text(), QString::fromUtf8("Grünland"));
    // AumMahd '1' selects the radio button with index 1.
    EXPECT_EQ(ui.rgKAumMahd->itemIndex(), 1);

    // The user edits like a user: keys, a pick, a click.
    show();
    typeInto(ui.fseKPsmMenge, QStringLiteral("3,25"));
    // Types over the blank date loaded from '1000-01-01'; the save stores it as '2024-05-01'.
    typeInto(ui.deKPsmWarte, QStringLiteral("01.05.24"));
    QTest::keyClick(ui.deKPsmWarte, Qt::Key_Tab); // leaving expands the year
    // A pick rather than keys: item 1, '2 Folicur', is what the save stores.
    ui.cbKPsmProdukt->setCurrentIndex(1);
    typeInto(ui.memKPsmBemerk, QString::fromUtf8("Läuse"));
    QTest::keyClick(ui.memKPsmBemerk, Qt::Key_Return);
    QTest::keyClicks(ui.memKPsmBemerk, QStringLiteral("Rand"));
    // Buttons take clicks on their mark and text, not on the rest of their width.
    QTest::mouseClick(ui.chbKAumNdurch, Qt::LeftButton, {}, QPoint(8, ui.chbKAumNdurch->height() / 2));
    // button(2) is the third radio item; clicking it stores '2' in AumMahd.
    QRadioButton *twice = ui.rgKAumMahd->button(2);
    QTest::mouseClick(twice, Qt::LeftButton, {}, QPoint(8, twice->height() / 2));
    typeInto(ui.meKAumZusAng, QString::fromUtf8("Weiß-Klee"));

    // Each call writes its list's controls into its dataset's current record and returns true once
    // saved. No pending updates afterwards shows the change reached the database, not just the
    // dataset.
    ASSERT_TRUE(SaveRecordFromControls(&window, psmanw, QStringLiteral("ZUW_KPSM")));
    ASSERT_TRUE(SaveRecordFromControls(&window, aum, QStringLiteral("ZUW_KAUM")));
    EXPECT_FALSE(psmanw.updatesPending());
    EXPECT_TRUE(messages.isEmpty());

    const QString p = QStringLiteral("psmanw");
    EXPECT_EQ(stored(p, QStringLiteral("Produkt")), QVariant(QStringLiteral("2 Folicur")));
    // Technik and Anwender were not touched and keep their loaded values.
    EXPECT_EQ(stored(p, QStringLiteral("PsmTechnik")), QVariant(QStringLiteral("1 Feldspritze")));
    EXPECT_EQ(stored(p, QStringLiteral("PsmAnwender")), QVariant(QString::fromUtf8("2 Müller")));
    // The unmatched reference goes back as stored, not as an empty pick.
    EXPECT_EQ(stored(p, QStringLiteral("PsmMassn")), QVariant(QString::fromUtf8("5 Gelöschte Maßnahme")));
    EXPECT_EQ(stored(p, QStringLiteral("PsmMenge")), QVariant(3.25));
    EXPECT_EQ(stored(p, QStringLiteral("PsmFl")), QVariant(12.3456));
    EXPECT_EQ(stored(p, QStringLiteral("PsmDatum")), QVariant(QStringLiteral("2024-04-10")));
    EXPECT_EQ(stored(p, QStringLiteral("PsmKostHa")), QVariant(45.5));
    EXPECT_EQ(stored(p, QStringLiteral("PsmWasser")), QVariant(QStringLiteral("300")));
    EXPECT_EQ(stored(p, QStringLiteral("PsmDuesen")), QVariant(QStringLiteral("ID 120-03")));
    EXPECT_EQ(stored(p, QStringLiteral("PsmTemp")), QVariant(14.5));
    EXPECT_EQ(stored(p, QStringLiteral("PsmWind")), QVariant(QStringLiteral("schwach")));
    // The typed date has replaced the stored empty-date value.
    EXPECT_EQ(stored(p, QStringLiteral("PsmWarte")), QVariant(QStringLiteral("2024-05-01")));
    EXPECT_EQ(stored(p, QStringLiteral("PsmBemerk")), QVariant(QString::fromUtf8("Läuse\r\nRand")));
    const QString a = QStringLiteral("aum");
    EXPECT_EQ(stored(a, QStringLiteral("AumVerf")), QVariant(QString::fromUtf8("A2 Gewässerrandstreifen")));
    // Unticked, the mark is stored as an empty string, neither NULL nor the 'j' it held.
    EXPECT_EQ(stored(a, QStringLiteral("NDurchg")), QVariant(QString()));
    EXPECT_EQ(stored(a, QStringLiteral("AumDatVon")), QVariant(QStringLiteral("2024-01-01")));
    EXPECT_EQ(stored(a, QStringLiteral("AumDatBis")), QVariant()); // left empty as stored
    EXPECT_EQ(stored(a, QStringLiteral("AumZusAng")), QVariant(QString::fromUtf8("Weiß-Klee")));
    EXPECT_EQ(stored(a, QStringLiteral("AumMahd")), QVariant(QStringLiteral("2")));
}

// append leaves a new record current, and the save fills that record rather than the existing row,
// so aum then has 2 rows. idSchlag is set by hand and is how the checks below find the new row.
TEST_F(RecordWindowTest, SaveWritesIntoARecordTheCallerHasJustAppended)
{
    aum.append();
    aum.fieldByName(QStringLiteral("idSchlag")).setAsInteger(8);
    // Item 2 of the procedure combo is stored as 'B1 Zwischenfrüchte', and a mark ticked on the
    // new record is stored as 'X'.
    ui.cbKAumVerf->setCurrentIndex(2);
    ui.chbKAumNdurch->setChecked(true);
    ui.deKAumDatVon->setText(QStringLiteral("15.08.2024"));
    ui.meKAumZusAng->setText(QStringLiteral("neu"));
    // Radio index 0 is stored as the text '0'.
    ui.rgKAumMahd->setItemIndex(0);
    ASSERT_TRUE(SaveRecordFromControls(&window, aum, QStringLiteral("ZUW_KAUM")));
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM aum")), QVariant::fromValue<qint64>(2));
    EXPECT_EQ(db.value(QStringLiteral("SELECT AumVerf FROM aum WHERE idSchlag = 8")),
              QVariant(QString::fromUtf8("B1 Zwischenfrüchte")));
    EXPECT_EQ(db.value(QStringLiteral("SELECT NDurchg FROM aum WHERE idSchlag = 8")), QVariant(QStringLiteral("X")));
    EXPECT_EQ(db.value(QStringLiteral("SELECT AumDatVon FROM aum WHERE idSchlag = 8")),
              QVariant(QStringLiteral("2024-08-15")));
    EXPECT_EQ(db.value(QStringLiteral("SELECT AumMahd FROM aum WHERE idSchlag = 8")), QVariant(QStringLiteral("0")));
}

// With no current record the save returns false, and aum keeps its single row whatever the
// controls hold.
TEST_F(RecordWindowTest, SaveOnAnEmptyDatasetWritesNothing)
{
    Dataset empty;
    open(empty, QStringLiteral("SELECT * FROM aum WHERE 1 = 0"), QStringLiteral("aum"));
    ui.meKAumZusAng->setText(QStringLiteral("niemand"));
    EXPECT_FALSE(SaveRecordFromControls(&window, empty, QStringLiteral("ZUW_KAUM")));
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM aum")), QVariant::fromValue<qint64>(1));
}

// The trigger aborts the update, and the exception reaches the caller; the database keeps
// 'Grünland' and the control keeps 'boom'. The second save, with an accepted value, succeeds on
// the same dataset, so the failed apply left the dataset able to take a new edit.
TEST_F(RecordWindowTest, FailedApplyPassesTheErrorOnAndKeepsTheTypedValues)
{
    load();
    ui.meKAumZusAng->setText(QStringLiteral("boom"));
    EXPECT_ANY_THROW(SaveRecordFromControls(&window, aum, QStringLiteral("ZUW_KAUM")));
    EXPECT_EQ(stored(QStringLiteral("aum"), QStringLiteral("AumZusAng")), QVariant(QString::fromUtf8("Grünland")));
    EXPECT_EQ(ui.meKAumZusAng->text(), QStringLiteral("boom"));
    // Corrected, the same save goes through.
    ui.meKAumZusAng->setText(QStringLiteral("ok"));
    EXPECT_TRUE(SaveRecordFromControls(&window, aum, QStringLiteral("ZUW_KAUM")));
    EXPECT_EQ(stored(QStringLiteral("aum"), QStringLiteral("AumZusAng")), QVariant(QStringLiteral("ok")));
}

// FillLookupCombo replaces the combo's items on each call, giving 4 after 2 rather than 6. It
// lists each row as key, blank, name. setSorted orders by item text, so with Produkt as key
// 'Altmittel I' comes before 'Roundup H'.
TEST_F(RecordWindowTest, FillLookupComboListsMarkedRowsAsCodeBlankName)
{
    ComboBox combo;
    FillLookupCombo(&combo, psm, QStringLiteral("idPsm"), QStringLiteral("Produkt"), QStringLiteral("PsmAusw"));
    EXPECT_EQ(combo.count(), 2); // "X" and "j" are marked; "N" and "" are not
    FillLookupCombo(&combo, psm, QStringLiteral("idPsm"), QStringLiteral("Produkt"));
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("1 Roundup"));
    // recNo counts from 1, so 1 is the first row.
    EXPECT_EQ(psm.recNo(), 1); // the dataset is left on its first row
    combo.setSorted(true);
    FillLookupCombo(&combo, psm, QStringLiteral("idPsm"), QStringLiteral("Produkt"));
    EXPECT_EQ(combo.itemText(0), QStringLiteral("1 Roundup"));
    EXPECT_EQ(combo.itemText(3), QStringLiteral("4 Ohne"));
    combo.clear();
    FillLookupCombo(&combo, psm, QStringLiteral("Produkt"), QStringLiteral("Typ"));
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Altmittel I")); // sorted by text, not by key
}

// GetKultSql equals GetSql for the KULT statement with the year as its only argument; the year
// goes in as given, quotes included.
TEST(KartFunc, GetKultSqlPassesTheYearUnchanged)
{
    RealDefinitions definitions;
    EXPECT_EQ(GetKultSql(QStringLiteral("2024")),
              GetSql(QStringLiteral("KULT"), QStringLiteral("2024"), QString(), QString()));
    EXPECT_TRUE(GetKultSql(QStringLiteral("'2024'")).contains(QStringLiteral("'2024'")));
}

TEST(KartFunc, CloseFormClosesAnExistingForm)
{
    // A null form must be accepted without a crash.
    CloseForm(nullptr);
    QWidget form;
    form.show();
    ASSERT_TRUE(form.isVisible());
    CloseForm(&form);
    EXPECT_FALSE(form.isVisible());
}

// Only a call whose second argument is false and third is true shows a message: a warning with an
// Ok button, carrying the given text.
TEST(KartFunc, WarnIfWarnsWhenTheConditionHoldsAndNothingSkips)
{
    MessageRecorder messages{MessageAnswer::No};
    WarnIf(QStringLiteral("skipped"), true, true);
    WarnIf(QStringLiteral("no condition"), false, false);
    EXPECT_TRUE(messages.isEmpty());
    WarnIf(QStringLiteral("Achtung"), false, true);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).text, QStringLiteral("Achtung"));
    EXPECT_EQ(messages.at(0).kind, MessageKind::Warning);
    EXPECT_EQ(messages.at(0).buttons, MessageButtons::Ok);
}

} // namespace
