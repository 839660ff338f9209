// Crop planning driven as a user drives it: a new field, a change, the
// planning values written into several fields at once, the subsidy sum, a
// field deleted with all its records, the catch-crop dialog, and the take-over
// of the previous year from the menu.

#include "card_fixture.h"

#include "shell/FormDispatcher.h"
#include "records/anbau.h"
#include "records/anbzf.h"
#include "core/services/Utf8.h"

#include <QTimer>

using namespace cardtest;

namespace {

// The fixture of the record card (farm 1 has the fields 11, 12, 13 and an
// unfarmed 14 in 2025, with records of every kind on field 11), planned.
class AnbTest : public CardTest {
protected:
    void TearDown() override
    {
        anb.reset();
        CardTest::TearDown();
    }

    TfmAnb &openAnb()
    {
        anb.reset(new TfmAnb(fmMain));
        anb->resize(1100, 700);
        anb->show();
        return *anb;
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTableView *grid = anb->GridFrame()->dbgGrid;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                          grid->visualRect(grid->model()->index(row, 1)).center());
    }
    QVariantList row(qint64 field) const
    {
        return testdb::query(box.databaseFile(), S("SELECT * FROM schlag WHERE idSchlag = %1").arg(field)).value(0);
    }
    // A number of the kept records of each of the eight kinds of a field.
    qint64 recordsOf(qint64 field) const
    {
        qint64 n = 0;
        for (const char *table : {"bodenunt", "nmin", "bodenbea", "duengung", "psmanw", "bereg", "ernte", "aum"})
            n += value(S("SELECT COUNT(*) FROM %1 WHERE idSchlag = %2").arg(S(table)).arg(field)).toLongLong();
        return n;
    }

    std::unique_ptr<TfmAnb> anb;
};

} // namespace

TEST_F(AnbTest, ANewFieldAndTheSubsidySumKeepFourDecimals)
{
    TfmAnb &a = openAnb();
    // Every field of the farm and year, also the unfarmed one.
    EXPECT_EQ(a.GridFrame()->dbgGrid->model()->rowCount(), 4);

    Click(a.bbtnAnbNeu);
    TypeInto(a.seAnbSchlagNr, S("5"));
    TypeInto(a.meAnbSchlagName, S("Neuland"));
    TypeInto(a.fseAnbSchlagGr, S("3,5"));
    Pick(a.cbAnbHauptfrNr, S("131 Wintergerste"));
    TypeInto(a.ceAnbZAWert, S("300"));
    TypeInto(a.fseAnbAZA, S("1,25"));
    Click(a.bbtnAnbSave);
    EXPECT_EQ(messages.errors(), QString());
    const QString added = S("SELECT %1 FROM schlag WHERE SchlagName = 'Neuland'");
    EXPECT_EQ(value(added.arg(S("idBetrieb"))), QVariant(qint64(1)));
    EXPECT_EQ(value(added.arg(S("Jahr"))), QVariant(S("2025")));
    EXPECT_EQ(value(added.arg(S("HauptfrNr"))), QVariant(S("131 Wintergerste")));
    EXPECT_EQ(value(added.arg(S("SumFoerd"))), QVariant(375.0));
    EXPECT_EQ(a.GridFrame()->dbgGrid->model()->rowCount(), 5);

    // A value per entitlement with cents (the calculator gives them):
    // 300,55 × 1,25 is kept with its four decimals.
    a.ceAnbZAWert->setText(S("300,55"));
    a.Editor()->markModified();
    Click(a.bbtnAnbSave);
    EXPECT_EQ(value(added.arg(S("SumFoerd"))), QVariant(375.6875));
    // Only digits are typed into it.
    TypeInto(a.ceAnbZAWert, S("12a,"));
    EXPECT_EQ(a.ceAnbZAWert->text(), S("12"));
}

TEST_F(AnbTest, SeveralFieldsGetExactlyMainCropVarietyAndValuePerEntitlement)
{
    testdb::exec(box.databaseFile(), S("UPDATE schlag SET ZA = 2 WHERE idSchlag = 11;"
                                       "UPDATE schlag SET ZA = 1.5 WHERE idSchlag = 12;"));
    const QStringList columns = [&] {
        QStringList names;
        for (const QVariantList &r : testdb::query(box.databaseFile(), S("SELECT name FROM pragma_table_info('schlag')")))
            names << r.value(0).toString();
        return names;
    }();
    const QVariantList before11 = row(11), before12 = row(12), before13 = row(13);

    TfmAnb &a = openAnb();
    clickRow(0);
    clickRow(1, Qt::ControlModifier);
    EXPECT_EQ(a.lAnbSorte->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    Pick(a.cbAnbHauptfrNr, S("311 Winterraps"));
    TypeInto(a.meAnbSorte, S("Avatar"));
    TypeInto(a.ceAnbZAWert, S("250"));
    TypeInto(a.meAnbSchlagName, S("Umbenannt"));
    TypeInto(a.fseAnbAZA, S("9"));
    Click(a.bbtnAnbSave);
    EXPECT_EQ(messages.errors(), QString());

    const struct {
        qint64 field;
        const QVariantList &before;
        double sum; // 250 × the field's own activated entitlements
    } fields[] = {{11, before11, 500.0}, {12, before12, 375.0}};
    for (const auto &f : fields) {
        SCOPED_TRACE(f.field);
        const QVariantList after = row(f.field);
        for (int c = 0; c < columns.size(); ++c) {
            const QString &column = columns.at(c);
            if (column == QLatin1String("HauptfrNr"))
                EXPECT_EQ(after.value(c), QVariant(S("311 Winterraps")));
            else if (column == QLatin1String("Sorte"))
                EXPECT_EQ(after.value(c), QVariant(S("Avatar")));
            else if (column == QLatin1String("ZAWert"))
                EXPECT_EQ(after.value(c).toDouble(), 250.0);
            else if (column == QLatin1String("SumFoerd"))
                EXPECT_EQ(after.value(c).toDouble(), f.sum);
            else
                EXPECT_EQ(after.value(c), f.before.value(c)) << column.toStdString();
        }
    }
    EXPECT_EQ(row(13), before13);
    EXPECT_EQ(a.GridFrame()->SelectedRowCount(), 0);
    EXPECT_EQ(a.lAnbSorte->palette().color(QPalette::WindowText), a.palette().color(QPalette::WindowText));
}

TEST_F(AnbTest, UnsavedInputIsSavedIntoTheFieldItWasTypedFor)
{
    TfmAnb &a = openAnb();
    clickRow(0);
    TypeInto(a.meAnbSorte, S("Getippt"));
    messages.answers = {MessageAnswer::Yes};
    clickRow(1);
    EXPECT_EQ(messages.numbers(), QList<int>{7});
    EXPECT_EQ(value(S("SELECT Sorte FROM schlag WHERE idSchlag = 11")), QVariant(S("Getippt")));
    EXPECT_EQ(value(S("SELECT Sorte FROM schlag WHERE idSchlag = 12")), QVariant());
    EXPECT_EQ(a.meAnbSchlagName->text(), S("Koppel"));

    // A crop that is not in the year's list is kept by a save of another value.
    testdb::exec(box.databaseFile(), S("UPDATE schlag SET VorVorfr = '999 Alte Kultur' WHERE idSchlag = 12"));
    anb.reset();
    TfmAnb &again = openAnb();
    clickRow(1);
    TypeInto(again.meAnbSorte, S("Neu"));
    Click(again.bbtnAnbSave);
    EXPECT_EQ(value(S("SELECT VorVorfr FROM schlag WHERE idSchlag = 12")), QVariant(S("999 Alte Kultur")));
    EXPECT_EQ(value(S("SELECT HauptfrNr FROM schlag WHERE idSchlag = 12")), QVariant(S("999 Unbekannt")));
}

TEST_F(AnbTest, AFieldIsDeletedWithAllItsRecordsOrNotAtAll)
{
    ASSERT_EQ(recordsOf(11), 9);
    const qint64 others = recordsOf(12);

    // A record that cannot go keeps the field and every record.
    testdb::exec(box.databaseFile(), S("CREATE TRIGGER keep BEFORE DELETE ON aum BEGIN SELECT RAISE(ABORT, 'gesperrt'); END;"));
    TfmAnb &a = openAnb();
    clickRow(0);
    messages.answers = {MessageAnswer::Yes};
    Click(a.bbtnAnbDel);
    EXPECT_FALSE(messages.errors().isEmpty());
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag = 11")), QVariant(qint64(1)));
    EXPECT_EQ(recordsOf(11), 9);
    EXPECT_EQ(a.GridFrame()->dbgGrid->model()->rowCount(), 4);

    testdb::exec(box.databaseFile(), S("DROP TRIGGER keep"));
    messages.clear();
    messages.answers = {MessageAnswer::Yes};
    clickRow(0);
    Click(a.bbtnAnbDel);
    EXPECT_EQ(messages.numbers(), QList<int>{6});
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE idSchlag = 11")), QVariant(qint64(0)));
    EXPECT_EQ(recordsOf(11), 0);
    EXPECT_EQ(recordsOf(12), others);
    EXPECT_EQ(a.GridFrame()->dbgGrid->model()->rowCount(), 3);
}

TEST_F(AnbTest, TheCatchCropDialogSavesFromPlanningAndOnlyShowsFromTheCard)
{
    testdb::exec(box.databaseFile(), S("UPDATE schlag SET Zwischenfr = 'Senf', ZFErtr = 80 WHERE idSchlag = 11"));
    TfmAnb &a = openAnb();
    clickRow(1); // no catch crop
    EXPECT_FALSE(a.bbtnAnbZF->isEnabled());
    clickRow(0);
    ASSERT_TRUE(a.bbtnAnbZF->isEnabled());

    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        ASSERT_TRUE(fmAZF);
        TfmAZF &z = *fmAZF;
        EXPECT_EQ(z.fseAZFErtr->text(), S("80,00"));
        EXPECT_EQ(z.deAZFAusDat->text(), QString());
        Pick(z.cbAZFErn, S("030 Ackerfutter frisch/siliert"));
        TypeInto(z.fseAZFErtr, S("120"));
        Click(z.bbtnAZFSave);
        // Typed and not saved: Back asks, and No leaves the field as it was.
        TypeInto(z.fseAZFErtr, S("130"));
        messages.answers = {MessageAnswer::No};
        Click(z.bbtnAZFClose);
    });
    Click(a.bbtnAnbZF);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(fmAZF);
    EXPECT_EQ(messages.numbers(), QList<int>{7});
    EXPECT_EQ(value(S("SELECT ZFErn FROM schlag WHERE idSchlag = 11")), QVariant(S("030 Ackerfutter frisch/siliert")));
    EXPECT_EQ(value(S("SELECT ZFErtr FROM schlag WHERE idSchlag = 11")), QVariant(120.0));
    EXPECT_EQ(messages.errors(), QString());

    // A new field has no catch crop to open yet.
    Click(a.bbtnAnbNeu);
    TypeInto(a.meAnbZwFrucht, S("Phacelia"));
    EXPECT_FALSE(a.bbtnAnbZF->isEnabled());

    // From the card: shown, nothing can be changed.
    TfmKart &k = open();
    TfmAZF readOnly(nullptr, k.Fields(), 1, 11, false);
    readOnly.show();
    EXPECT_EQ(readOnly.fseAZFErtr->text(), S("120,00"));
    EXPECT_FALSE(readOnly.fseAZFErtr->isEnabled());
    EXPECT_FALSE(readOnly.bbtnAZFSave->isEnabled());
}

class TakeOverTest : public AnbTest {
protected:
    void SetUp() override { start(QDate(2026, 8, 1)); }
};

TEST_F(TakeOverTest, TheMenuCopiesThePreviousYearOnceAndTellsTheOutcome)
{
    ASSERT_EQ(PrgConf.SelectedYear, S("2026"));
    auto *item = fmMain->findChild<QAction *>(S("umAnbauUebern"));
    ASSERT_TRUE(item);

    // No: nothing happens.
    messages.answers = {MessageAnswer::No};
    item->trigger();
    EXPECT_EQ(messages.numbers(), (QList<int>{8, 9}));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE Jahr = '2026'")), QVariant(qint64(0)));

    // Yes: the four fields of 2025 (also the unfarmed one), crops moved back
    // by a year, the soil analysis with them.
    messages.clear();
    messages.answers = {MessageAnswer::Yes};
    item->trigger();
    EXPECT_EQ(messages.numbers(), (QList<int>{8, 10}));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE Jahr = '2026' AND idBetrieb = 1")), QVariant(qint64(4)));
    const QString copy = S("SELECT %1 FROM schlag WHERE Jahr = '2026' AND SchlagName = 'Koppel'");
    EXPECT_EQ(value(copy.arg(S("VorfrNr"))), QVariant(S("115 Winterweichweizen")));
    EXPECT_EQ(value(copy.arg(S("VorVorfr"))), QVariant(S("311 Winterraps")));
    EXPECT_EQ(value(copy.arg(S("HauptfrNr"))), QVariant());
    EXPECT_EQ(value(copy.arg(S("Erntejahr"))), QVariant(S("2027")));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM bodenunt WHERE idSchlag = (%1)").arg(copy.arg(S("idSchlag")))),
              QVariant(qint64(1)));
    EXPECT_FALSE(fmAnb);

    // Again: the year holds fields now.
    messages.clear();
    messages.answers = {MessageAnswer::Yes};
    item->trigger();
    EXPECT_EQ(messages.numbers(), (QList<int>{8, 11}));
    EXPECT_EQ(value(S("SELECT COUNT(*) FROM schlag WHERE Jahr = '2026' AND idBetrieb = 1")), QVariant(qint64(4)));
}
