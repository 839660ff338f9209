// The forms of crop planning and of its catch-crop dialog, checked against
// what their windows look up in them by name: the controls of the assignment
// lists with their kinds and panels, the icon buttons with their parent
// panels, the names the button rules enable and the labels that mark the
// several-row inputs. A missing or misplaced name makes a window refuse to
// open, or silently skips an icon, a highlight or the clearing of an input.
#include "ui_fmAZF.h"
#include "ui_fmAnb.h"

#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/services/EditButtonRules.h"
#include "core/widgets/Components.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/TransferFields.h"

#include "definitions.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class AnbFormsTest : public ::testing::Test {
protected:
    AnbFormsTest()
    {
        anbUi.setupUi(&anb);
        azfUi.setupUi(&azf);
    }

    RealDefinitions definitions;
    QDialog anb;
    Ui::TfmAnb anbUi;
    QDialog azf;
    Ui::TfmAZF azfUi;
};

std::string str(const QString &text) { return text.toStdString(); }

TEST_F(AnbFormsTest, HoldEveryNameTheirWindowsLookUpWhereTheyLook)
{
    // Each list's controls are direct children of the input panel: clearing
    // the panel for a new field empties the inputs whose parent it is.
    const struct {
        QDialog *form;
        const char *list;
        const char *panel;
        qsizetype rows;
    } lists[] = {
        {&anb, "ZUW_ANB", "pAnbL", 11},
        {&anb, "ZUW_S_ANB", "pAnbL", 3},
        {&azf, "ZUW_AZF", "pAZFL", 3},
    };
    for (const auto &list : lists) {
        const QList<AssignmentRow> rows = AssignmentRows(QString::fromLatin1(list.list));
        EXPECT_EQ(rows.size(), list.rows) << list.list;
        for (const AssignmentRow &row : rows) {
            SCOPED_TRACE(std::string(list.list) + " " + str(row.control));
            QWidget *widget = FindOwnedComponent(list.form, row.control);
            ASSERT_NE(widget, nullptr);
            ASSERT_NE(AsInputControl(widget), nullptr);
            EXPECT_EQ(str(AsInputControl(widget)->assignmentKind()), str(row.kind));
            EXPECT_EQ(str(widget->parentWidget()->objectName()), list.panel);
        }
    }

    // The icon loader gives a button its picture only under the panel the
    // list names for it.
    const struct {
        QDialog *form;
        const char *list;
        qsizetype buttons;
    } buttonLists[] = {
        {&anb, "BTNANB", 6},
        {&azf, "BTNZFA", 2},
    };
    for (const auto &list : buttonLists) {
        const TDim2Arr buttons = SplitTable(GetDefinition(QString::fromLatin1(list.list)), 3);
        EXPECT_EQ(buttons.size(), list.buttons) << list.list;
        for (const TFeldArr &row : buttons) {
            const auto *button = list.form->findChild<QPushButton *>(row.value(0));
            ASSERT_NE(button, nullptr) << str(row.value(0));
            EXPECT_EQ(str(button->parentWidget()->objectName()), str(row.value(2))) << str(row.value(0));
        }
    }

    EXPECT_NO_THROW(RequireNames(&anb, EditButtonControlNames(QStringLiteral("Anb"))));

    // Several selected fields turn the labels blue whose names occur in the
    // list text: exactly the labels of main crop, variety and value per
    // entitlement may match.
    const QString several = GetDefinition(QStringLiteral("FLDANB"));
    QStringList expected = several.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    ASSERT_EQ(expected.size(), 3);
    QStringList matched;
    for (const QWidget *widget : OwnedComponents(&anb)) {
        if (widget->metaObject() == &QLabel::staticMetaObject && NameOccursIn(widget->objectName(), several))
            matched << widget->objectName();
    }
    expected.sort();
    matched.sort();
    EXPECT_EQ(str(matched.join(QLatin1Char(' '))), str(expected.join(QLatin1Char(' '))));
}

TEST_F(AnbFormsTest, KeepTheLimitsOfTheirInputs)
{
    // Number inputs: decimals (-1 for whole numbers) and range.
    const struct {
        QDialog *form;
        const char *name;
        int decimals;
        double minimum;
        double maximum;
    } numbers[] = {
        {&anb, "seAnbSchlagNr", -1, 0, 9999},     {&anb, "fseAnbSchlagGr", 4, 0, 9999},
        {&anb, "fseAnbAZA", 2, 0, 99999},         {&anb, "fseAnbVers", 2, 0, 99999},
        {&azf, "fseAZFErtr", 2, 0, 9999},
    };
    for (const auto &number : numbers) {
        SCOPED_TRACE(number.name);
        QWidget *widget = number.form->findChild<QWidget *>(QString::fromLatin1(number.name));
        if (number.decimals < 0) {
            const auto *spin = qobject_cast<SpinEdit *>(widget);
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->minimum(), number.minimum);
            EXPECT_EQ(spin->maximum(), number.maximum);
        } else {
            const auto *spin = qobject_cast<FloatSpinEdit *>(widget);
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->decimals(), number.decimals);
            EXPECT_EQ(spin->minimum(), number.minimum);
            EXPECT_EQ(spin->maximum(), number.maximum);
        }
    }

    // Text inputs: the most characters the user can type.
    const struct {
        QDialog *form;
        const char *name;
        int maxLength;
    } texts[] = {
        {&anb, "meAnbSchlagName", 40}, {&anb, "meAnbZwFrucht", 40}, {&anb, "meAnbSorte", 40},
        {&anb, "ceAnbZAWert", 7},      {&azf, "deAZFAusDat", 10},
    };
    for (const auto &text : texts) {
        const auto *edit = text.form->findChild<QLineEdit *>(QString::fromLatin1(text.name));
        ASSERT_NE(edit, nullptr) << text.name;
        EXPECT_EQ(edit->maxLength(), text.maxLength) << text.name;
    }

    for (const ComboBox *combo : {anbUi.cbAnbVorVorfr, anbUi.cbAnbVorfrNr, anbUi.cbAnbHauptfrNr, azfUi.cbAZFErn})
        EXPECT_TRUE(combo->isSorted()) << str(combo->objectName());

    // What became of the catch crop is stored as the whole item text.
    QStringList items;
    for (int i = 0; i < azfUi.cbAZFErn->count(); ++i)
        items << azfUi.cbAZFErn->itemText(i);
    EXPECT_EQ(str(items.join(QLatin1Char('|'))),
              "010 Beweidung|020 Gehäckselt/Gemulcht|030 Ackerfutter frisch/siliert|040 Biogasanlage");

    // The catch crop can be opened only once there is one.
    EXPECT_FALSE(anbUi.bbtnAnbZF->isEnabled());
}

} // namespace
