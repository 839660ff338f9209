// The form of the field record card, checked against what the card looks up
// in it by name: the controls of its assignment lists with their kinds and
// panels, the names the button rules enable, the icon buttons with their
// parent panels, and the labels that mark the sowing inputs. A name that is
// missing or misplaced here makes the card refuse to open, or silently skips
// an icon, a highlight or the clearing of an input.
#include "ui_fmKart.h"

#include "core/data/DataModule.h"
#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/services/EditButtonRules.h"
#include "core/widgets/Components.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/TransferFields.h"
#include "records/CardPanels.h"
#include "records/CardRegistration.h"
#include "records/core/FieldRecords.h"

#include "definitions.h"
#include "messages.h"
#include "typing.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

class CardFormTest : public ::testing::Test {
protected:
    CardFormTest()
    {
        RegisterRecordCard();
        ui.setupUi(&card);
    }

    // The widget named `name` without regard to case, as the transfer engine
    // finds it.
    QWidget *control(const QString &name) const { return FindOwnedComponent(&card, name); }

    RealDefinitions definitions;
    QDialog card;
    Ui::TfmKart ui;
};

std::string str(const QString &text) { return text.toStdString(); }

// The button rules and the data module know exactly the kinds of a field's
// records, in the card's order, under the names the card's table gives them:
// a ninth kind added to the tables is known below without a further list.
TEST_F(CardFormTest, TheLowerFloorsKnowEveryKindOfAFieldsRecordsFromTheCardsTables)
{
    QStringList keys;
    QStringList pages{QStringLiteral("tsKartA")};
    for (const CardPanelKind &kind : CardPanelKinds()) {
        keys << QLatin1String(kind.record().key);
        pages << QLatin1String(kind.page);
    }
    EXPECT_EQ(KarteiPanelKeys(), keys);
    EXPECT_EQ(KarteiPageNames(), pages);
    ASSERT_EQ(RecordCardPages().size(), qsizetype(kFieldRecordKindCount));
    for (const RecordPageButtons &page : RecordCardPages()) {
        EXPECT_EQ(page.records,
                  QLatin1String(RecordKindOf(CardPanel(&page - RecordCardPages().data())).dataset));
        EXPECT_NO_THROW(EditButtonControlNames(page.key)) << str(page.key);
    }

    QStringList indexed;
    for (const LookupIndex &index : LookupIndexes())
        if (index.columns == QLatin1String("idSchlag"))
            indexed << index.table;
    QStringList tables;
    for (const char *table : FieldRecordTables())
        tables << QLatin1String(table);
    EXPECT_EQ(indexed, tables);
}

// A kind of the card's records whose assignment list, grid list, button
// entries or SQL statement the definitions lack is refused, naming the kind
// and the key: its page would store empty records without a word. Tried for
// every kind of the card's own table and every key it needs.
TEST_F(CardFormTest, AKindLackingADefinitionIsRefusedNamingTheKindAndTheKey)
{
    EXPECT_NO_THROW(CheckRecordKinds(LibraryCardDefinitions()));
    for (const CardPanelKind &kind : CardPanelKinds()) {
        const QString name = QLatin1String(kind.record().key);
        QStringList missing{QLatin1String(kind.assignList), QLatin1String(kind.gridList),
                            QLatin1String(kind.record().sqlKey)};
        for (const char *suffix : {"Neu", "Break", "Save"})
            missing << QStringLiteral("bbtn") + name + QLatin1String(suffix);
        if (kind.recordButton)
            missing << QLatin1String(kind.recordButton);
        for (const QString &gap : missing) {
            SCOPED_TRACE(str(name + QLatin1Char(' ') + gap));
            const CardDefinitions library = LibraryCardDefinitions();
            const auto without = [gap](const std::function<QString(const QString &)> &real) {
                return [gap, real](const QString &key) {
                    if (key == gap)
                        return QString();
                    QString text = real(key);
                    // A button list without the button's row.
                    if (key == QLatin1String("BTNKART")) {
                        QStringList rows = text.split(QLatin1Char(';'));
                        rows.removeIf([&](const QString &row) { return row.startsWith(gap + QLatin1Char('|')); });
                        text = rows.join(QLatin1Char(';'));
                    }
                    return text;
                };
            };
            const CardDefinitions lacking{.list = without(library.list),
                                          .assignments = without(library.assignments),
                                          .sql = without(library.sql)};
            try {
                CheckRecordKinds(lacking);
                ADD_FAILURE() << "not refused";
            } catch (const MissingComponentError &error) {
                const QString text = QString::fromStdString(error.what());
                EXPECT_TRUE(text.contains(QStringLiteral("Die Art %1 ").arg(name))) << str(text);
                EXPECT_TRUE(text.contains(gap)) << str(text);
            }
        }
    }
}

bool isReadOnly(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return spin->isReadOnly();
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(widget))
        return memo->isReadOnly();
    return false;
}

TEST_F(CardFormTest, HoldsEveryNameTheCardLooksUpWhereItLooks)
{
    // Each list's controls are direct children of one panel: clearing a panel
    // for a new entry empties the inputs whose parent it is.
    // The head's lists, the totals' lists, and each kind's list from the
    // card's own table of kinds.
    struct List {
        const char *list;
        const char *panel;
    };
    QList<List> lists{
        {"ZUW_SCHLAG", "pKarteiA"},
        {"ZUW_S_SCHLAG", "pKarteiA"},
        {"ZUW_KDGS", "pKDgLFelder"},
        {"ZUW_KPSMS", "pKPsmLFelder"},
    };
    for (const CardPanelKind &kind : CardPanelKinds())
        lists.append(List{kind.assignList, kind.inputPanel});
    for (const auto &list : lists) {
        const QList<AssignmentRow> rows = AssignmentRows(QString::fromLatin1(list.list));
        ASSERT_FALSE(rows.isEmpty()) << list.list;
        for (const AssignmentRow &row : rows) {
            SCOPED_TRACE(std::string(list.list) + " " + str(row.control));
            EXPECT_NO_THROW(RequireInputControl(&card, row.control, row.kind));
            const QWidget *widget = control(row.control);
            ASSERT_NE(widget, nullptr);
            // The field's whole yield is shown under the harvest grid.
            const QString panel = row.control == QLatin1String("fseKErnGesErtr")
                                      ? QStringLiteral("pKErnRSum")
                                      : QString::fromLatin1(list.panel);
            EXPECT_EQ(str(widget->parentWidget()->objectName()), str(panel));
        }
    }

    EXPECT_NO_THROW(RequireNames(&card, EditButtonControlNames(QStringLiteral("Kartei"))));
    for (const QString &key : KarteiPanelKeys())
        EXPECT_NO_THROW(RequireNames(&card, EditButtonControlNames(key))) << str(key);

    // The icon loader gives a button its picture only under the panel the
    // list names for it.
    const TDim2Arr buttons = SplitTable(GetDefinition(QStringLiteral("BTNKART")), 3);
    EXPECT_EQ(buttons.size(), 33);
    for (const TFeldArr &row : buttons) {
        const auto *button = card.findChild<QPushButton *>(row.value(0));
        ASSERT_NE(button, nullptr) << str(row.value(0));
        EXPECT_EQ(str(button->parentWidget()->objectName()), str(row.value(2))) << str(row.value(0));
    }

    // Several selected fields turn the labels blue whose names occur in the
    // list text: exactly its twelve labels and radio groups may match.
    const QString sowing = GetDefinition(QStringLiteral("FLDKART"));
    QStringList expected = sowing.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), 12);
    QStringList matched;
    for (const QWidget *widget : OwnedComponents(&card)) {
        const QMetaObject *meta = widget->metaObject();
        if ((meta == &QLabel::staticMetaObject || meta == &RadioGroup::staticMetaObject)
            && NameOccursIn(widget->objectName(), sowing))
            matched << widget->objectName();
    }
    expected.sort();
    matched.sort();
    EXPECT_EQ(str(matched.join(QLatin1Char(' '))), str(expected.join(QLatin1Char(' '))));
}

TEST_F(CardFormTest, KeepsTheValuesUsersTypeAndTheProgramShows)
{
    MessageRecorder messages{MessageAnswer::No};
    card.show();
    QApplication::setActiveWindow(&card);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card));

    // The harvest year of the last crop year, and the area of a field larger
    // than 50 ha, are accepted as typed.
    const struct {
        const char *page;
        const char *input;
        const char *typed;
        const char *shown;
    } typing[] = {
        {"tsKartA", "seKAErntejahr", "2031", "2031"},
        {"tsKartpsm", "fseKPsmFl", "62,5", "62,5000"},
    };
    for (const auto &entry : typing) {
        SCOPED_TRACE(entry.input);
        ui.pcKart->setCurrentWidget(card.findChild<QWidget *>(QString::fromLatin1(entry.page)));
        QWidget *input = control(QString::fromLatin1(entry.input));
        ASSERT_NE(input, nullptr);
        TypeInto(input, QString::fromLatin1(entry.typed));
        AsInputControl(input)->checkEntry();
        EXPECT_EQ(str(AsInputControl(input)->inputText()), entry.shown);
    }
    EXPECT_TRUE(messages.isEmpty());

    // A value the program writes into a read-only field is shown whole (a
    // mask is the field's designed format), and Tab passes such fields by.
    int readOnlyFields = 0;
    for (QWidget *widget : OwnedComponents(&card)) {
        InputControl *input = AsInputControl(widget);
        if (!input || !isReadOnly(widget))
            continue;
        ++readOnlyFields;
        SCOPED_TRACE(str(widget->objectName()));
        EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus);
        const auto *edit = qobject_cast<QLineEdit *>(widget);
        if (edit && !edit->inputMask().isEmpty())
            continue;
        const QString value = QStringLiteral("123456789012,34");
        input->setInputText(value);
        EXPECT_EQ(str(input->inputText()), str(value));
    }
    // Seven on the head, the Nmin sum, sixteen values and totals of the
    // fertilising, seven of the plant protection, the field's whole yield.
    EXPECT_EQ(readOnlyFields, 32);
}

} // namespace
