// The forms of the record card's harvest details and fertiliser balance
// dialogs, checked against what their windows look up in them by name: the
// controls of their assignment lists with their kinds and panels, and the
// icon buttons with their parent panels; and the limits of what the user can
// type. A missing name makes a dialog refuse to open, a misplaced button
// silently goes without its icon.
#include "ui_fmDgBlz.h"
#include "ui_fmEKVX.h"

#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/widgets/Components.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/TransferFields.h"

#include "definitions.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QRadioButton>

namespace {

class CardDialogFormsTest : public ::testing::Test {
protected:
    CardDialogFormsTest()
    {
        ekvxUi.setupUi(&ekvx);
        dgblzUi.setupUi(&dgblz);
    }

    RealDefinitions definitions;
    QDialog ekvx;
    Ui::TfmEKVX ekvxUi;
    QDialog dgblz;
    Ui::TfmDgBlz dgblzUi;
};

std::string str(const QString &text) { return text.toStdString(); }

TEST_F(CardDialogFormsTest, HoldEveryNameTheirDefinitionsUseWhereTheyLook)
{
    const struct {
        QDialog *form;
        const char *list;
        const char *panel;
        qsizetype rows;
    } lists[] = {
        {&ekvx, "ZUW_KVXERNTE", "pEKVXL", 14},
        {&dgblz, "ZUW_DGBILDG", "pDgBlzO", 6},
        {&dgblz, "ZUW_DGBILKULT", "pDgBlzO", 6},
    };
    for (const auto &list : lists) {
        const QString key = QString::fromLatin1(list.list);
        EXPECT_NO_THROW(RequireAssignmentControls(list.form, key)) << list.list;
        const QList<AssignmentRow> rows = AssignmentRows(key);
        EXPECT_EQ(rows.size(), list.rows) << list.list;
        for (const AssignmentRow &row : rows) {
            SCOPED_TRACE(std::string(list.list) + " " + str(row.control));
            const QWidget *widget = FindOwnedComponent(list.form, row.control);
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(str(widget->parentWidget()->objectName()), list.panel);
        }
    }

    const struct {
        QDialog *form;
        const char *list;
        qsizetype buttons;
    } buttonLists[] = {
        {&ekvx, "BTNEK", 2},
        {&dgblz, "BTNDBLZ", 1},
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
}

TEST_F(CardDialogFormsTest, KeepTheLimitsOfTheirInputs)
{
    const struct {
        MaskEdit *edit;
        int maxLength;
    } texts[] = {
        {ekvxUi.meEKParz, 40},   {ekvxUi.meEKSatz, 40},  {ekvxUi.meEKBonitur, 30},
        {ekvxUi.meEKLiefer, 40}, {ekvxUi.meEKLager, 40}, {ekvxUi.meEKBesond, 40},
    };
    for (const auto &text : texts)
        EXPECT_EQ(text.edit->maxLength(), text.maxLength) << str(text.edit->objectName());

    for (const FloatSpinEdit *share : {ekvxUi.fseEKInnen, ekvxUi.fseEKAussen}) {
        SCOPED_TRACE(str(share->objectName()));
        EXPECT_EQ(share->decimals(), 2);
        EXPECT_EQ(share->minimum(), 0.0);
        EXPECT_EQ(share->maximum(), 9999.0);
    }

    // The stored choice is the item's index, so the items' order is what the
    // stored values mean.
    const struct {
        RadioGroup *group;
        const char *items;
    } groups[] = {
        {ekvxUi.rgEKBoden, "optimal|gut|schlecht"}, {ekvxUi.rgEKWitt, "optimal|gut|schlecht"},
        {ekvxUi.rgEKZust, "optimal|gut|schlecht"},  {ekvxUi.rgEKInnen, "Nein|Ja"},
        {ekvxUi.rgEKAussen, "Nein|Ja"},             {ekvxUi.rgEKNeben, "Nein|Ja"},
    };
    for (const auto &group : groups)
        EXPECT_EQ(str(group.group->items().join(QLatin1Char('|'))), group.items) << str(group.group->objectName());

    // The balance table is for reading only: no box takes the focus or a key.
    const QList<MaskEdit *> boxes = dgblz.findChildren<MaskEdit *>();
    EXPECT_EQ(boxes.size(), 18);
    for (const MaskEdit *box : boxes) {
        SCOPED_TRACE(str(box->objectName()));
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }
}

} // namespace
