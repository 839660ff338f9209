// The transfer engine over a small window built here and a temporary
// database: every kind and direction, loaded and saved through the dataset
// layer, read back from the database file.
#include "core/data/Dataset.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/TransferFields.h"

#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using windowtest::TempDatabase;

namespace {

// One column per control kind and variant; MgO has no control of its own and is reached only by
// the name-case test. id is AUTOINCREMENT, so the newest row has the highest id, which reopen and
// stored both rely on.
const QString kProbeTable = QStringLiteral(
    "CREATE TABLE probe ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " SeInt INTEGER, SeText TEXT,"
    " FseAmt REAL, FseAmt4 REAL, FseInt INTEGER,"
    " MeText TEXT, MeAmt REAL, MemText TEXT,"
    " CbText TEXT, CbTyp TEXT, CbKey TEXT,"
    " DeDate DATE, ChbFlag TEXT, ChbNum TEXT, RgIndex TEXT, CeAmt REAL, MgO REAL);");

// Every kind with the parameters the catalogue uses, and the other variants
// the engine knows (integer-as-text with a width, first character, first
// word, numeric check mark).
const QString kEveryKind = QStringLiteral(
    "se|B|seInt|SeInt|0|0|0|;"
    "se|B|seText|SeText|1|4|0|;"
    "fse|B|fseAmt|FseAmt|0|2|0|;"
    "fse|B|fseAmt4|FseAmt4|0|4|0|;"
    "fse|B|fseInt|FseInt|0|0|0|;"
    "me|B|meText|MeText|0|0|0|;"
    "me|B|meAmt|MeAmt|0|2|0|;"
    "mem|B|memText|MemText|0|0|0|;"
    "cb|B|cbText|CbText|0|0|0|;"
    "cb|B|cbTyp|CbTyp|1|1|0|;"
    "cb|B|cbKey|CbKey|1|0|0|;"
    "de|B|deDate|DeDate|0|0|0|;"
    "chb|B|chbFlag|ChbFlag|0|0|0|;"
    "chb|B|chbNum|ChbNum|0|1|0|;"
    "rg|B|rgIndex|RgIndex|0|0|0|;"
    "ce|B|ceAmt|CeAmt|0|2|0|;");

// A form holding one panel with a vertical layout. Every control is created on the panel under the
// object name the lists use, so the transfer must find them below the form, not only among its
// direct children.
struct ProbeWindow {
    QWidget form;
    QWidget *panel;
    SpinEdit *seInt, *seText;
    FloatSpinEdit *fseAmt, *fseAmt4, *fseInt;
    MaskEdit *meText, *meAmt;
    MemoEdit *memText;
    ComboBox *cbText, *cbTyp, *cbKey;
    DateEdit *deDate;
    CheckBox *chbFlag, *chbNum;
    RadioGroup *rgIndex;
    CalcEdit *ceAmt;

    // Creates T on the panel, names it and adds it to the layout; the name is what a list row
    // looks up.
    template <typename T>
    T *add(const char *name)
    {
        auto *widget = new T(panel);
        widget->setObjectName(QString::fromLatin1(name));
        panel->layout()->addWidget(widget);
        return widget;
    }

    ProbeWindow()
    {
        form.setObjectName(QStringLiteral("fmProbe"));
        panel = new QWidget(&form);
        panel->setObjectName(QStringLiteral("pProbe"));
        new QVBoxLayout(panel);
        seInt = add<SpinEdit>("seInt");
        seText = add<SpinEdit>("seText");
        fseAmt = add<FloatSpinEdit>("fseAmt");
        fseAmt4 = add<FloatSpinEdit>("fseAmt4");
        fseInt = add<FloatSpinEdit>("fseInt");
        meText = add<MaskEdit>("meText");
        meAmt = add<MaskEdit>("meAmt");
        memText = add<MemoEdit>("memText");
        cbText = add<ComboBox>("cbText");
        // Each item is key and name. The stored '12 Kalkammonsalpeter' equals item 1 whole, while
        // '12' alone matches no item in whole-text mode.
        cbText->addItems({QStringLiteral("120 Winterweizen"), QStringLiteral("12 Kalkammonsalpeter"),
                          QStringLiteral("311 Körnermais")});
        cbTyp = add<ComboBox>("cbTyp");
        // First-character mode maps 'H', 'F' and 'I' to items 0, 1 and 2.
        cbTyp->addItems({QStringLiteral("H Herbizid"), QStringLiteral("F Fungizid"),
                         QStringLiteral("I Insektizid")});
        cbKey = add<ComboBox>("cbKey");
        cbKey->addItems({QStringLiteral("7 Harnstoff"), QStringLiteral("12 Kalkammonsalpeter")});
        deDate = add<DateEdit>("deDate");
        chbFlag = add<CheckBox>("chbFlag");
        chbNum = add<CheckBox>("chbNum");
        rgIndex = add<RadioGroup>("rgIndex");
        // Three items, so the valid indices are 0 to 2; any other stored number loads as no
        // choice.
        rgIndex->setItems({QStringLiteral("Nein"), QStringLiteral("Ja"), QStringLiteral("Teilweise")});
        ceAmt = add<CalcEdit>("ceAmt");
    }
};

// Each test starts on an empty probe table. db is declared before ds, so the connection ds is
// given exists first and is destroyed last.
class TransferFieldsTest : public ::testing::Test {
protected:
    TransferFieldsTest()
        : db(kProbeTable)
    {
    }

    // Inserts one row with the given column values and opens the dataset on it.
    void openWith(const QString &columns, const QString &values)
    {
        // Columns and values are spliced into the SQL as written, so string values must carry
        // their own quotes.
        db.exec(QStringLiteral("INSERT INTO probe (%1) VALUES (%2)").arg(columns, values));
        reopen();
    }
    // Closing first lets the dataset read rows inserted since; last() makes the newest row
    // current, the same row stored() reads.
    void reopen()
    {
        ds.close();
        ds.setDatabase(&db.db());
        ds.setSql(QStringLiteral("SELECT * FROM probe ORDER BY id"));
        ds.setUpdatingTable(QStringLiteral("probe"));
        ds.open();
        ds.last();
    }
    // Runs the list against the form rather than the panel, so controls are found at any depth
    // below it.
    void load(const QString &list) { TransferFieldsByList(&w.form, ds, TransferDirection::Load, list); }
    void save(const QString &list)
    {
        // A dataset already inserting or editing, such as after append, is written as it is; only
        // a browsing one is put into edit first.
        if (ds.state() == DatasetState::Browse) {
            ASSERT_TRUE(ds.edit());
        }
        TransferFieldsByList(&w.form, ds, TransferDirection::Save, list);
        // post ends the edit in the dataset; only applyUpdates writes to the database file that
        // stored() reads.
        ds.post();
        ds.applyUpdates();
    }
    QVariant stored(const QString &column)
    {
        // Reads the row with the highest id, the one the dataset was left on.
        return db.value(QStringLiteral("SELECT %1 FROM probe ORDER BY id DESC LIMIT 1").arg(column));
    }

    TempDatabase db;
    Dataset ds;
    ProbeWindow w;
    MessageRecorder messages{MessageAnswer::No};
};

// Row format: kind|direction|control|field|three parameters. In kEveryKind, se with first
// parameter 1 stores its integer as text, filled to the width given in the second. fse, me and ce
// take their decimals from the second. cb with first parameter 1 matches on the first character
// (second 1) or the first word (second 0). chb with second parameter 1 stores 1 and 0.
TEST_F(TransferFieldsTest, LoadsEveryKindIntoItsControl)
{
    openWith(QStringLiteral("SeInt, SeText, FseAmt, FseAmt4, FseInt, MeText, MeAmt, MemText, CbText, CbTyp, "
                            "CbKey, DeDate, ChbFlag, ChbNum, RgIndex, CeAmt"),
             QString::fromUtf8("42, '2024', 1234.5, 0.12345, 7, 'Grüße aus Ölbach (ß)', -12.5, "
                               "'Zeile 1' || char(13) || char(10) || 'Zeile 2', '12 Kalkammonsalpeter', 'F', "
                               "'12', '2024-03-05', 'j', '1', '2', 3.5"));
    load(kEveryKind);
    EXPECT_EQ(w.seInt->text(), QStringLiteral("42"));
    EXPECT_EQ(w.seText->text(), QStringLiteral("2024"));
    EXPECT_EQ(w.fseAmt->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(w.fseAmt->decimals(), 2);
    EXPECT_EQ(w.fseAmt4->text(), QStringLiteral("0,1234")); // 0,12345 shown with 4 decimals, ties to even
    EXPECT_EQ(w.fseAmt4->decimals(), 4);
    EXPECT_EQ(w.fseInt->text(), QStringLiteral("7"));
    EXPECT_EQ(w.meText->text(), QString::fromUtf8("Grüße aus Ölbach (ß)"));
    EXPECT_EQ(w.meAmt->text(), QStringLiteral("-12,50"));
    EXPECT_EQ(w.memText->toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
    // The whole stored text equals item 1.
    EXPECT_EQ(w.cbText->currentIndex(), 1);
    // 'F' matches the item whose first character is F.
    EXPECT_EQ(w.cbTyp->currentIndex(), 1);
    // '12' is the first word of item 1.
    EXPECT_EQ(w.cbKey->currentIndex(), 1);
    // ISO dates show as day.month.year.
    EXPECT_EQ(w.deDate->text(), QStringLiteral("05.03.2024"));
    EXPECT_TRUE(w.chbFlag->isChecked());
    EXPECT_TRUE(w.chbNum->isChecked());
    // The stored '2' is the radio index.
    EXPECT_EQ(w.rgIndex->itemIndex(), 2);
    // ce shows the two decimals its row gives.
    EXPECT_EQ(w.ceAmt->text(), QStringLiteral("3,50"));
    EXPECT_TRUE(messages.isEmpty());
}

// Loaded and saved without a touch, each field gets back exactly what it held, including the
// leading zeros of '0030', the letter 'X' and the memo's CR LF.
TEST_F(TransferFieldsTest, LoadThenSaveKeepsEveryKindsStoredValue)
{
    openWith(QStringLiteral("SeInt, SeText, FseAmt, FseAmt4, FseInt, MeText, MeAmt, MemText, CbText, CbTyp, "
                            "CbKey, DeDate, ChbFlag, ChbNum, RgIndex, CeAmt"),
             QString::fromUtf8("42, '0030', 1234.5, 0.1234, 7, 'Grüße aus Ölbach (ß)', -12.5, "
                               "'Zeile 1' || char(13) || char(10) || 'Zeile 2', '12 Kalkammonsalpeter', 'F', "
                               "'12', '2024-03-05', 'X', '1', '1', 3.5"));
    load(kEveryKind);
    save(kEveryKind);
    EXPECT_EQ(stored(QStringLiteral("SeInt")), QVariant::fromValue<qint64>(42));
    EXPECT_EQ(stored(QStringLiteral("SeText")), QVariant(QStringLiteral("0030")));
    EXPECT_EQ(stored(QStringLiteral("FseAmt")), QVariant(1234.5));
    // 0.1234 fits four decimals, so no rounding changes it.
    EXPECT_EQ(stored(QStringLiteral("FseAmt4")), QVariant(0.1234));
    EXPECT_EQ(stored(QStringLiteral("FseInt")), QVariant::fromValue<qint64>(7));
    EXPECT_EQ(stored(QStringLiteral("MeText")), QVariant(QString::fromUtf8("Grüße aus Ölbach (ß)")));
    EXPECT_EQ(stored(QStringLiteral("MeAmt")), QVariant(-12.5));
    // The memo's line break is written back as CR LF.
    EXPECT_EQ(stored(QStringLiteral("MemText")), QVariant(QStringLiteral("Zeile 1\r\nZeile 2")));
    EXPECT_EQ(stored(QStringLiteral("CbText")), QVariant(QStringLiteral("12 Kalkammonsalpeter")));
    EXPECT_EQ(stored(QStringLiteral("CbTyp")), QVariant(QStringLiteral("F")));
    EXPECT_EQ(stored(QStringLiteral("CbKey")), QVariant(QStringLiteral("12")));
    EXPECT_EQ(stored(QStringLiteral("DeDate")), QVariant(QStringLiteral("2024-03-05")));
    EXPECT_EQ(stored(QStringLiteral("ChbFlag")), QVariant(QStringLiteral("X")));
    EXPECT_EQ(stored(QStringLiteral("ChbNum")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(stored(QStringLiteral("RgIndex")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(stored(QStringLiteral("CeAmt")), QVariant(3.5));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TransferFieldsTest, SavesWhatTheUserChangedInEveryKind)
{
    // The numeric mark starts ticked, so that unticking it is a change.
    openWith(QStringLiteral("SeInt, ChbNum"), QStringLiteral("1, '1'"));
    load(kEveryKind);
    w.seInt->setText(QStringLiteral("17"));
    // '30' in a width-4 text field is filled to '0030'.
    w.seText->setText(QStringLiteral("30"));
    // Two decimals round 2,125 to 2.12, the even neighbour.
    w.fseAmt->setText(QStringLiteral("2,125"));
    // Four decimals round 0,12345 to 0.1234.
    w.fseAmt4->setText(QStringLiteral("0,12345"));
    w.fseInt->setText(QStringLiteral("5"));
    w.meText->setText(QString::fromUtf8("Äcker über Maß"));
    w.meAmt->setText(QStringLiteral("-12,5"));
    w.memText->setPlainText(QStringLiteral("a\nb"));
    w.cbText->setCurrentIndex(2);
    w.cbTyp->setCurrentIndex(2);
    w.cbKey->setCurrentIndex(0);
    // 29 February is accepted in the leap year 2024.
    w.deDate->setText(QStringLiteral("29.02.2024"));
    w.chbFlag->setChecked(true);
    w.chbNum->setChecked(false);
    // -1 is no choice and is stored as the text '-1'.
    w.rgIndex->setItemIndex(-1);
    w.ceAmt->setText(QStringLiteral("-1,005"));
    save(kEveryKind);
    EXPECT_EQ(stored(QStringLiteral("SeInt")), QVariant::fromValue<qint64>(17));
    EXPECT_EQ(stored(QStringLiteral("SeText")), QVariant(QStringLiteral("0030"))); // filled to width 4
    EXPECT_EQ(stored(QStringLiteral("FseAmt")), QVariant(2.12));
    EXPECT_EQ(stored(QStringLiteral("FseAmt4")), QVariant(0.1234));
    EXPECT_EQ(stored(QStringLiteral("FseInt")), QVariant::fromValue<qint64>(5));
    EXPECT_EQ(stored(QStringLiteral("MeText")), QVariant(QString::fromUtf8("Äcker über Maß")));
    EXPECT_EQ(stored(QStringLiteral("MeAmt")), QVariant(-12.5));
    EXPECT_EQ(stored(QStringLiteral("MemText")), QVariant(QStringLiteral("a\r\nb")));
    EXPECT_EQ(stored(QStringLiteral("CbText")), QVariant(QString::fromUtf8("311 Körnermais")));
    EXPECT_EQ(stored(QStringLiteral("CbTyp")), QVariant(QStringLiteral("I")));
    EXPECT_EQ(stored(QStringLiteral("CbKey")), QVariant(QStringLiteral("7")));
    EXPECT_EQ(stored(QStringLiteral("DeDate")), QVariant(QStringLiteral("2024-02-29")));
    EXPECT_EQ(stored(QStringLiteral("ChbFlag")), QVariant(QStringLiteral("X")));
    EXPECT_EQ(stored(QStringLiteral("ChbNum")), QVariant(QStringLiteral("0")));
    EXPECT_EQ(stored(QStringLiteral("RgIndex")), QVariant(QStringLiteral("-1")));
    EXPECT_EQ(stored(QStringLiteral("CeAmt")), QVariant(-1.0)); // ce keeps negatives; 1,005 rounds to 1,00
}

// The third parameter allows negatives: without it, a negative amount or integer is saved as 0;
// with it, the value is kept. A dot is read as the decimal separator ('1.234' gives 1.23) and an
// integer field refuses a fraction ('7,9' gives 0). A tie rounds to even (0,125 gives 0.12), and
// empty or non-numeric text saves 0.
TEST_F(TransferFieldsTest, NumberRulesOfTheFloatSpinEdit)
{
    const QString noNegatives = QStringLiteral("fse|B|fseAmt|FseAmt|0|2|0|;fse|B|fseInt|FseInt|0|0|0|;");
    const QString negatives = QStringLiteral("fse|B|fseAmt|FseAmt|0|2|1|;fse|B|fseInt|FseInt|0|0|1|;");
    struct Case {
        QString list, amount, integer;
        QVariant storedAmount, storedInteger;
    };
    const Case cases[] = {
        {noNegatives, QStringLiteral("-3,5"), QStringLiteral("-5"), 0.0, QVariant::fromValue<qint64>(0)},
        {negatives, QStringLiteral("-3,5"), QStringLiteral("-5"), -3.5, QVariant::fromValue<qint64>(-5)},
        {noNegatives, QStringLiteral("1.234"), QStringLiteral("7,9"), 1.23, QVariant::fromValue<qint64>(0)},
        {noNegatives, QStringLiteral("0,125"), QStringLiteral("12"), 0.12, QVariant::fromValue<qint64>(12)},
        {noNegatives, QStringLiteral("1,015"), QStringLiteral(""), 1.01, QVariant::fromValue<qint64>(0)},
        {noNegatives, QStringLiteral(""), QStringLiteral("abc"), 0.0, QVariant::fromValue<qint64>(0)},
    };
    // One row serves all cases; each save puts it back into edit, so every case overwrites the one
    // before.
    openWith(QStringLiteral("SeInt"), QStringLiteral("1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        w.fseAmt->setText(c.amount);
        w.fseInt->setText(c.integer);
        save(c.list);
        EXPECT_EQ(stored(QStringLiteral("FseAmt")), c.storedAmount);
        EXPECT_EQ(stored(QStringLiteral("FseInt")), c.storedInteger);
    }
}

// me and ce amounts keep a minus without any negatives parameter. Empty or non-numeric text saves
// 0, a third decimal is rounded away (12,345 gives 12.34) and a dot counts as the decimal
// separator.
TEST_F(TransferFieldsTest, AmountsInMaskedAndCalculatorEditsKeepTheirSign)
{
    openWith(QStringLiteral("MeAmt, CeAmt"), QStringLiteral("5, 5"));
    const QString list = QStringLiteral("me|B|meAmt|MeAmt|0|2|0|;ce|B|ceAmt|CeAmt|0|2|0|;");
    const struct {
        const char *typed;
        double stored;
    } cases[] = {{"-12,5", -12.5}, {"", 0.0}, {"abc", 0.0}, {"12,345", 12.34}, {"7.5", 7.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        w.meAmt->setText(QString::fromLatin1(c.typed));
        w.ceAmt->setText(QString::fromLatin1(c.typed));
        save(list);
        EXPECT_EQ(stored(QStringLiteral("MeAmt")), QVariant(c.stored));
        EXPECT_EQ(stored(QStringLiteral("CeAmt")), QVariant(c.stored));
    }
}

// Integer as text (first parameter 1, width 0) stores the text as typed, while a plain integer
// field saves text that is no integer ('12a') as 0.
TEST_F(TransferFieldsTest, IntegerAsTextIsStoredAsTypedAndIntegersAreChecked)
{
    openWith(QStringLiteral("SeInt"), QStringLiteral("1"));
    const QString list = QStringLiteral("se|B|seInt|SeInt|0|0|0|;se|B|seText|SeText|1|0|0|;");
    w.seText->setText(QStringLiteral("2024"));
    w.seInt->setText(QStringLiteral("12a"));
    save(list);
    EXPECT_EQ(stored(QStringLiteral("SeText")), QVariant(QStringLiteral("2024")));
    EXPECT_EQ(stored(QStringLiteral("SeInt")), QVariant::fromValue<qint64>(0));
    w.seInt->setText(QStringLiteral("-4"));
    w.seText->setText(QString());
    save(list);
    EXPECT_EQ(stored(QStringLiteral("SeInt")), QVariant::fromValue<qint64>(-4)); // negatives stored unchanged
    // Empty text is saved as an empty string, not NULL.
    EXPECT_EQ(stored(QStringLiteral("SeText")), QVariant(QString()));

    // An empty stored text loads as an empty spin edit and saves back empty.
    load(list);
    EXPECT_EQ(w.seText->text(), QString());
    save(list);
    EXPECT_EQ(stored(QStringLiteral("SeText")), QVariant(QString()));
}

// The stored numbers exceed 32 bits and what the spin edit accepts as input. Load shows them in
// full, and an untouched save writes the same number back.
TEST_F(TransferFieldsTest, StoredIntegersBeyond32BitsAndTheInputLimitGoBackUnchanged)
{
    // A value the user never touched is never turned into 0 by a save.
    for (const char *stored_ : {"5000000000", "99999999999", "-99999999999"}) {
        openWith(QStringLiteral("SeInt"), QString::fromLatin1(stored_));
        const QString list = QStringLiteral("se|B|seInt|SeInt|0|0|0|;");
        load(list);
        EXPECT_EQ(w.seInt->text(), QString::fromLatin1(stored_));
        save(list);
        EXPECT_EQ(stored(QStringLiteral("SeInt")), QVariant::fromValue<qint64>(QByteArray(stored_).toLongLong()))
            << stored_;
    }
}

TEST_F(TransferFieldsTest, EmptyDatesAndBothSentinelsLoadBlankAndEmptySavesTheSentinel)
{
    const QString list = QStringLiteral("de|B|deDate|DeDate|0|0|0|;");
    // NULL and both sentinel dates all load blank.
    for (const char *value : {"NULL", "'1899-12-30'", "'1000-01-01'"}) {
        SCOPED_TRACE(value);
        // A date set beforehand shows that the load really empties the control.
        w.deDate->setText(QStringLiteral("01.02.2003"));
        openWith(QStringLiteral("DeDate"), QString::fromLatin1(value));
        // Read before the load, to compare with what the untouched save leaves.
        const QVariant before = stored(QStringLiteral("DeDate"));
        load(list);
        EXPECT_EQ(w.deDate->text(), QString());
        // Left alone, the empty date stays in the form it was stored in.
        save(list);
        EXPECT_EQ(stored(QStringLiteral("DeDate")), before);
    }
    // A date emptied, not a date, or before the sentinel: the sentinel.
    for (const QString &typed : {QStringLiteral("12.10.2026"), QString(), QStringLiteral("31.02.2024"),
                                 QStringLiteral("Ostern"), QStringLiteral("01.01.0999")}) {
        // The first, real date makes the following empty entry a change. Each later entry is saved
        // as '1000-01-01': an empty one, an impossible date (31 February), text that is no date,
        // or a year before 1000.
        w.deDate->setText(typed);
        save(list);
        // Only '12.10.2026' begins with 1, so only it skips the check.
        if (!typed.isEmpty() && typed.front() == QLatin1Char('1'))
            continue; // a real date between the empty ones
        EXPECT_EQ(stored(QStringLiteral("DeDate")), QVariant(QStringLiteral("1000-01-01"))) << typed.toStdString();
    }
}

// Load counts j or x in either case, or 1, as ticked and ignores surrounding blanks, so ' j '
// ticks but 'Ja' does not.
TEST_F(TransferFieldsTest, CheckMarksReadJOr1AsCheckedAndSaveXOr1)
{
    const QString list = QStringLiteral("chb|B|chbFlag|ChbFlag|0|0|0|;chb|B|chbNum|ChbNum|0|1|0|;");
    const struct {
        const char *stored;
        bool checked;
    } cases[] = {{"j", true},  {"J", true},  {"x", true},   {"X", true}, {"1", true},
                 {" j ", true}, {"Ja", false}, {"N", false}, {"", false}, {"0", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        openWith(QStringLiteral("ChbFlag, ChbNum"),
                 QStringLiteral("'%1', '%1'").arg(QString::fromLatin1(c.stored)));
        load(list);
        EXPECT_EQ(w.chbFlag->isChecked(), c.checked);
        EXPECT_EQ(w.chbNum->isChecked(), c.checked);
        // Untouched, a mark keeps its stored letter; ticked anew, it is X or 1.
        save(list);
        EXPECT_EQ(stored(QStringLiteral("ChbFlag")), QVariant(QString::fromLatin1(c.stored)));
        EXPECT_EQ(stored(QStringLiteral("ChbNum")), QVariant(QString::fromLatin1(c.stored)));
        // ClearInputs drops the loaded values each control kept, so the next save writes the
        // control's own state: X or empty for a letter mark, 1 or 0 for a numeric one.
        ClearInputs(&w.form, QString(), QString());
        w.chbFlag->setChecked(c.checked);
        w.chbNum->setChecked(c.checked);
        save(list);
        EXPECT_EQ(stored(QStringLiteral("ChbFlag")), QVariant(c.checked ? QStringLiteral("X") : QString()));
        EXPECT_EQ(stored(QStringLiteral("ChbNum")), QVariant(c.checked ? QStringLiteral("1") : QStringLiteral("0")));
    }
}

// Empty or non-numeric text selects the first item; a number with no item, such as 3 with three
// items or -3, selects none.
TEST_F(TransferFieldsTest, RadioGroupIndexEmptySelectsFirstOutOfRangeSelectsNone)
{
    const QString list = QStringLiteral("rg|B|rgIndex|RgIndex|0|0|0|;");
    const struct {
        const char *stored;
        int index;
    } cases[] = {{"0", 0}, {"2", 2}, {"", 0}, {"abc", 0}, {"-1", -1}, {"3", -1}, {"5", -1}, {"-3", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // Set to 1 before each load, so a result of 0 or -1 can only come from the load.
        w.rgIndex->setItemIndex(1);
        openWith(QStringLiteral("RgIndex"), QStringLiteral("'%1'").arg(QString::fromLatin1(c.stored)));
        load(list);
        EXPECT_EQ(w.rgIndex->itemIndex(), c.index);
    }
    // Untouched, an index no item has is kept; no choice made saves -1.
    save(list);
    // '-3' was the last stored case and is kept because the control was not touched.
    EXPECT_EQ(stored(QStringLiteral("RgIndex")), QVariant(QStringLiteral("-3")));
    ClearInputs(&w.form, QString(), QString());
    w.rgIndex->setItemIndex(-1);
    save(list);
    EXPECT_EQ(stored(QStringLiteral("RgIndex")), QVariant(QStringLiteral("-1")));
}

// A combo chooses an item only when the item gives the stored text back;
// any other stored text (a crop since renamed, a part of an item's text) is
// shown as stored and saved back unchanged.
TEST_F(TransferFieldsTest, ComboChoosesOnlyTheItemThatGivesTheStoredTextBack)
{
    const QString list = QStringLiteral("cb|B|cbText|CbText|0|0|0|;");
    const struct {
        const char *stored;
        int index;
    } cases[] = {{"12", -1}, {"12 Kalkammonsalpeter", 1}, {" 12 kalkammonsalpeter ", -1}, {"", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        openWith(QStringLiteral("CbText"), QStringLiteral("'%1'").arg(QString::fromLatin1(c.stored)));
        load(list);
        EXPECT_EQ(w.cbText->currentIndex(), c.index);
        EXPECT_EQ(w.cbText->text(), QString::fromLatin1(c.stored));
        save(list);
        EXPECT_EQ(stored(QStringLiteral("CbText")), QVariant(QString::fromLatin1(c.stored)));
    }
}

TEST_F(TransferFieldsTest, UnmatchedComboKeepsTheStoredTextUnlessTheUserPicksAnother)
{
    const QString list = QStringLiteral("cb|B|cbText|CbText|0|0|0|;me|B|meText|MeText|0|0|0|;");
    openWith(QStringLiteral("CbText, MeText"), QString::fromUtf8("'99 Gelöschter Dünger', 'alt'"));
    load(list);
    EXPECT_EQ(w.cbText->currentIndex(), -1);
    EXPECT_EQ(w.cbText->text(), QString::fromUtf8("99 Gelöschter Dünger"));

    // A save in which the user changed something else writes the reference back.
    w.meText->setText(QStringLiteral("neu"));
    // The untouched combo writes its kept text, not an empty pick.
    save(list);
    EXPECT_EQ(stored(QStringLiteral("CbText")), QVariant(QString::fromUtf8("99 Gelöschter Dünger")));
    EXPECT_EQ(stored(QStringLiteral("MeText")), QVariant(QStringLiteral("neu")));

    // Picking another entry stores that one.
    w.cbText->setCurrentIndex(0);
    // Picking an item replaces the kept reference.
    save(list);
    EXPECT_EQ(stored(QStringLiteral("CbText")), QVariant(QStringLiteral("120 Winterweizen")));

    // A record whose reference matches loads that item; an empty one none.
    openWith(QStringLiteral("CbText"), QStringLiteral("''"));
    load(list);
    EXPECT_EQ(w.cbText->currentIndex(), -1);
    EXPECT_EQ(w.cbText->text(), QString());
    save(list);
    EXPECT_EQ(stored(QStringLiteral("CbText")), QVariant(QString()));

    // Clearing the inputs for a new record forgets a kept reference.
    openWith(QStringLiteral("CbText"), QStringLiteral("'55 Alt'"));
    load(list);
    // After ClearInputs nothing is kept, so the combo shows empty.
    ClearInputs(&w.form, QString(), QString());
    EXPECT_EQ(w.cbText->text(), QString());
}

TEST_F(TransferFieldsTest, ControlAndFieldNamesMatchWithoutRegardToCase)
{
    // MgO has no control of its own; fseAmt is renamed to serve it, in a case the list row spells
    // differently.
    db.exec(QStringLiteral("INSERT INTO probe (MgO) VALUES (4.5)"));
    reopen();
    w.fseAmt->setObjectName(QStringLiteral("fseKAEha"));
    const QString list = QStringLiteral("fse|B|fseKAEHa|MGO|0|2|0|;");
    load(list);
    EXPECT_EQ(w.fseAmt->text(), QStringLiteral("4,50"));
    w.fseAmt->setText(QStringLiteral("6,25"));
    save(list);
    EXPECT_EQ(stored(QStringLiteral("MgO")), QVariant(6.25));
}

// The controls are set beforehand, so a row that does not load visibly leaves them as they were.
TEST_F(TransferFieldsTest, DirectionsDecideWhichModeARowTakesPartIn)
{
    openWith(QStringLiteral("MeText, SeInt, FseInt"), QStringLiteral("'gespeichert', 5, 6"));
    const QString list = QStringLiteral(
        "me|Z|meText|MeText|0|0|0|;se|S|seInt|SeInt|0|0|0|;fse||fseInt|FseInt|0|0|0|;");
    w.seInt->setText(QStringLiteral("9"));
    w.fseInt->setText(QStringLiteral("8"));
    load(list);
    EXPECT_EQ(w.meText->text(), QStringLiteral("gespeichert")); // Z loads
    EXPECT_EQ(w.seInt->text(), QStringLiteral("9"));            // S does not load
    EXPECT_EQ(w.fseInt->text(), QStringLiteral("8"));           // empty: neither
    w.meText->setText(QStringLiteral("getippt"));
    save(list);
    EXPECT_EQ(stored(QStringLiteral("MeText")), QVariant(QStringLiteral("gespeichert"))); // Z does not save
    EXPECT_EQ(stored(QStringLiteral("SeInt")), QVariant::fromValue<qint64>(9));           // S saves
    // The empty-direction row keeps the stored 6 although its control shows 8.
    EXPECT_EQ(stored(QStringLiteral("FseInt")), QVariant::fromValue<qint64>(6));
}

// Kinds are matched exactly, unlike control and field names: 'FSE' is unknown though 'fse' is a
// kind. Each transfer shows one error naming the field, skips that row and goes on with the rest.
TEST_F(TransferFieldsTest, UnknownKindShowsMessage21AndWritesNothingOfItsRow)
{
    openWith(QStringLiteral("MeText, FseAmt, SeInt"), QStringLiteral("'vorher', 1.5, 3"));
    const QString list = QStringLiteral(
        "me|B|meText|MeText|0|0|0|;FSE|B|fseAmt|FseAmt|0|2|0|;se|B|seInt|SeInt|0|0|0|;");
    w.fseAmt->setText(QStringLiteral("9,99"));
    load(list);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).text, MessageText(Msg::UnknownControlKind) + QStringLiteral(": FseAmt"));
    EXPECT_EQ(messages.at(0).kind, MessageKind::Error);
    EXPECT_EQ(messages.at(0).buttons, MessageButtons::Ok);
    EXPECT_EQ(w.meText->text(), QStringLiteral("vorher"));
    EXPECT_EQ(w.fseAmt->text(), QStringLiteral("9,99")); // its control untouched
    EXPECT_EQ(w.seInt->text(), QStringLiteral("3"));      // the rows after it go on

    w.meText->setText(QStringLiteral("nachher"));
    w.seInt->setText(QStringLiteral("4"));
    save(list);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(1).text, MessageText(Msg::UnknownControlKind) + QStringLiteral(": FseAmt"));
    EXPECT_EQ(stored(QStringLiteral("FseAmt")), QVariant(1.5)); // its field untouched
    EXPECT_EQ(stored(QStringLiteral("MeText")), QVariant(QStringLiteral("nachher")));
    EXPECT_EQ(stored(QStringLiteral("SeInt")), QVariant::fromValue<qint64>(4));
    // The save edited the one row; nothing new was inserted.
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM probe")), QVariant::fromValue<qint64>(1));
}

// meFehlt names no control on the form. The first two rows were already written into the edited
// record when the third throws. The transfer then cancels the edit, so the record holds its old
// values and nothing is pending.
TEST_F(TransferFieldsTest, ErrorInTheMiddleOfASaveCancelsTheHalfWrittenRecord)
{
    openWith(QStringLiteral("MeText, SeInt"), QStringLiteral("'vorher', 3"));
    const QString broken = QStringLiteral(
        "me|B|meText|MeText|0|0|0|;se|B|seInt|SeInt|0|0|0|;me|B|meFehlt|MeText|0|0|0|;");
    w.meText->setText(QStringLiteral("halb"));
    w.seInt->setText(QStringLiteral("99"));
    // Edit is started by hand because the transfer is called directly, without the save helper.
    ASSERT_TRUE(ds.edit());
    EXPECT_THROW(TransferFieldsByList(&w.form, ds, TransferDirection::Save, broken), TransferError);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("MeText")).asString(), QStringLiteral("vorher"));
    EXPECT_FALSE(ds.updatesPending());
    // Nothing reaches the database later either.
    ds.last();
    ds.applyUpdates();
    EXPECT_EQ(stored(QStringLiteral("MeText")), QVariant(QStringLiteral("vorher")));
    EXPECT_EQ(stored(QStringLiteral("SeInt")), QVariant::fromValue<qint64>(3));

    // An appended record is dropped, a missing field stops the save as well.
    ds.append();
    const QString missingField = QStringLiteral("me|B|meText|MeText|0|0|0|;se|B|seInt|KeinFeld|0|0|0|;");
    EXPECT_ANY_THROW(TransferFieldsByList(&w.form, ds, TransferDirection::Save, missingField));
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    ds.applyUpdates();
    EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM probe")), QVariant::fromValue<qint64>(1));

    // The controls keep what the user typed.
    EXPECT_EQ(w.meText->text(), QStringLiteral("halb"));
}

// 'x' as a parameter cannot be read as an integer. The exception stops the transfer at that row,
// so meText before it is loaded and seInt keeps 8.
TEST_F(TransferFieldsTest, ParameterThatIsNoIntegerStopsTheTransferAfterTheRowsBefore)
{
    openWith(QStringLiteral("MeText, SeInt"), QStringLiteral("'geladen', 3"));
    const QString list = QStringLiteral("me|B|meText|MeText|0|0|0|;se|B|seInt|SeInt|x|0|0|;");
    w.seInt->setText(QStringLiteral("8"));
    EXPECT_THROW(load(list), ConversionError);
    EXPECT_EQ(w.meText->text(), QStringLiteral("geladen"));
    EXPECT_EQ(w.seInt->text(), QStringLiteral("8"));
}

// Loading sets values in a way that emits each kind's changed signal, so handlers connected to it
// also run for loaded values; at least one emission per kind is required.
TEST_F(TransferFieldsTest, ChangeSignalsFireWhileLoading)
{
    openWith(QStringLiteral("MeText, CbText, ChbFlag, RgIndex, DeDate"),
             QStringLiteral("'neu', '311', 'X', '2', '2024-05-01'"));
    QSignalSpy text(w.meText, &MaskEdit::changed);
    QSignalSpy combo(w.cbText, &ComboBox::changed);
    QSignalSpy check(w.chbFlag, &CheckBox::changed);
    QSignalSpy radio(w.rgIndex, &RadioGroup::changed);
    QSignalSpy date(w.deDate, &DateEdit::changed);
    load(kEveryKind);
    EXPECT_GE(text.count(), 1);
    EXPECT_GE(combo.count(), 1);
    EXPECT_GE(check.count(), 1);
    EXPECT_GE(radio.count(), 1);
    EXPECT_GE(date.count(), 1);
}

// Showing the next record must not ask the window for a new layout: a tab
// widget answers that by repainting its whole page, on every move of a list.
// An input whose text stays the same is left as it is, unless the user typed
// into it: then it shows the record's value again, unchanged.
TEST_F(TransferFieldsTest, ShowingTheNextRecordAsksTheWindowForNoNewLayout)
{
    // Two rows with the same MeText, so moving between them leaves that text unchanged while the
    // numbers differ.
    db.exec(QStringLiteral("INSERT INTO probe (FseAmt, FseAmt4, FseInt, MeText) VALUES (1.5, 0.25, 3, 'gleich')"));
    openWith(QStringLiteral("FseAmt, FseAmt4, FseInt, MeText"), QStringLiteral("2.75, 0.5, 4, 'gleich'"));
    w.form.show();
    ds.first();
    load(kEveryKind);
    // Layout requests from the first show and load are processed before counting starts.
    QApplication::processEvents();

    // Counts LayoutRequest events reaching the panel or the form and lets each one pass.
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    w.panel->installEventFilter(&requests);
    w.form.installEventFilter(&requests);
    ds.last();
    load(kEveryKind);
    QApplication::processEvents();
    // The numeric controls changed their text and meText kept its own; none asked for a new
    // layout.
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(w.fseAmt->text(), QStringLiteral("2,75"));
    EXPECT_EQ(w.fseAmt4->text(), QStringLiteral("0,5000"));
    EXPECT_EQ(w.fseInt->text(), QStringLiteral("4"));
    EXPECT_EQ(w.meText->text(), QStringLiteral("gleich"));

    // Typed over and back to the same text: still the user's until shown again.
    w.meText->setFocus();
    // Backspace then 'h' turns 'gleich' back into itself, but now as text typed by the user.
    QTest::keyClick(w.meText, Qt::Key_Backspace);
    QTest::keyClicks(w.meText, QStringLiteral("h"));
    ASSERT_TRUE(w.meText->isModified());
    // Loading the first row, also 'gleich', sets the text again: the typed state and its undo
    // history are gone.
    ds.first();
    load(kEveryKind);
    EXPECT_EQ(w.meText->text(), QStringLiteral("gleich"));
    EXPECT_FALSE(w.meText->isModified());
    EXPECT_FALSE(w.meText->isUndoAvailable());
}

// An empty list loads nothing: meText keeps its initial empty text though the row holds 'x', and
// no message is shown.
TEST_F(TransferFieldsTest, EmptyListTransfersNothing)
{
    openWith(QStringLiteral("MeText"), QStringLiteral("'x'"));
    load(QString());
    EXPECT_EQ(w.meText->text(), QString());
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace

// Controls are looked up again on each use of a list, by name without regard to case, and only
// among the form's descendants.
TEST_F(TransferFieldsTest, ALaterTransferFindsTheControlsTheWindowHasNow)
{
    openWith(QStringLiteral("SeInt"), QStringLiteral("7"));
    const QString list = QStringLiteral("se|B|seInt|SeInt|0|0|0|;");
    load(list);
    EXPECT_EQ(w.seInt->value(), 7);

    // The control replaced by another of the same name (other case): the
    // list's next use reaches the new one, not the one it found before.
    delete w.seInt;
    // A new widget with the same name in another case: the next load reaches it.
    auto *replacement = w.add<SpinEdit>("SEINT");
    load(list);
    EXPECT_EQ(replacement->value(), 7);

    // Renamed away: the window no longer has the control.
    replacement->setObjectName(QStringLiteral("seAnders"));
    // With no control of that name below the form, the load throws TransferError.
    EXPECT_THROW(load(list), TransferError);
    // Moved out of the window: the same.
    replacement->setObjectName(QStringLiteral("seInt"));
    QWidget elsewhere;
    // A widget outside the form is not found, even under the right name.
    replacement->setParent(&elsewhere);
    EXPECT_THROW(load(list), TransferError);
}

// A save checks what was typed and not yet checked (a save reached by a
// shortcut that takes no focus): a refused entry never reaches the record,
// whichever window's save writes it.
TEST_F(TransferFieldsTest, ASaveChecksTheTypedEntryFirstAndARefusedOneNeverReachesTheRecord)
{
    // Two typed entries that the controls refuse: an incomplete date and an amount the spin edit
    // does not accept.
    const QString list = QStringLiteral("de|B|deDate|DeDate|0|0|0|;fse|B|fseAmt|FseAmt|0|2|0|;");
    openWith(QStringLiteral("DeDate, FseAmt"), QStringLiteral("'2026-10-12', 3"));
    load(list);
    for (const auto &[input, typed] : {std::pair<QWidget *, const char *>{w.deDate, "05.03.206"},
                                       std::pair<QWidget *, const char *>{w.fseAmt, "1.234,5"}}) {
        // Selects the loaded text and types over it, without a Tab out of the control.
        input->setFocus();
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, QString::fromLatin1(typed));
    }
    messages.clear();
    save(list);
    // One message per refused entry; both fields keep their loaded values, the REAL 3 reading back
    // as 3.0.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(stored(QStringLiteral("DeDate")), QVariant(QStringLiteral("2026-10-12")));
    EXPECT_EQ(stored(QStringLiteral("FseAmt")), QVariant(3.0));
}
