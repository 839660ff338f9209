/*
 * Fertiliser editor. The constructor sets up the shared master editor for the duenger table and
 * defines the inputs of a new fertiliser. A change of gross N, availability or available N
 * recomputes the available N through AvailableNitrogenText.
 */
#include "masterdata/duenger.h"

#include "core/services/Numbers.h"
#include "core/widgets/EditController.h"
#include "core/widgets/InterfaceFunc.h"

QPointer<TfmDg> fmDg;

QString AvailableNitrogenText(const QString &grossN, const QString &availability)
{
    // An availability above 100 is capped, so "150,00" counts as 100 % and available N equals
    // gross N. No lower bound is applied.
    double a = ParseFloatRounded(availability, 2);
    if (a >= 100)
        a = 100;
    const double f = a / 100;
    const double b = ParseFloatRounded(grossN, 2);
    // Example: gross N "40,00" at availability "50,00" gives 40 × 0.5 = 20, formatted with two
    // decimals.
    return FormatFloatFixed(2, b * f);
}

TfmDg::TfmDg(QWidget *owner)
    : TMasterEditor(owner, {.formKey = QStringLiteral("Dg"),
                            .caption = QStringLiteral("Dünger"),
                            .table = QStringLiteral("duenger"),
                            .keyField = QStringLiteral("idDuenger"),
                            .sortField = QStringLiteral("DungName"),
                            .sqlKey = QStringLiteral("DUNG"),
                            .gridList = QStringLiteral("DGGRID"),
                            .buttonList = QStringLiteral("BTNDG"),
                            .assignList = QStringLiteral("ZUW_DG"),
                            .frameName = QStringLiteral("frmDg"),
                            .keepLayout = true})
{
    setupUi(this);
    connect(fseDgBN, &FloatSpinEdit::changed, this, &TfmDg::NAnrChange);
    connect(fseDgNAnr, &FloatSpinEdit::changed, this, &TfmDg::NAnrChange);
    // Available N is connected as well, so a value typed over it is at once recomputed from the
    // other two inputs.
    connect(fseDgN, &FloatSpinEdit::changed, this, &TfmDg::NAnrChange);
    SetupEditor();
    // A new fertiliser starts fully available, mineral and offered for
    // selection.
    Editor()->setEmptyInputs([this] {
        ClearInputs(this, QString(), QString());
        fseDgNAnr->setText(QStringLiteral("100,00"));
        cbDgArt->setCurrentIndex(0);
        chbDgAusw->setChecked(true);
    });
}

void TfmDg::NAnrChange()
{
    const QString n = AvailableNitrogenText(fseDgBN->text(), fseDgNAnr->text());
    // Writing the same text again changes nothing and ends the round.
    if (fseDgN->text() != n)
        fseDgN->setText(n);
}
