#include "masterdata/duenger.h"

#include "core/services/Numbers.h"

QPointer<TfmDg> fmDg;

QString AvailableNitrogenText(const QString &grossN, const QString &availability)
{
    double a = ParseFloatRounded(availability, 2, QStringLiteral(","));
    if (a >= 100)
        a = 100;
    const double f = a / 100;
    const double b = ParseFloatRounded(grossN, 2, QStringLiteral(","));
    return FormatFloatFixed(2, b * f);
}

TfmDg::TfmDg(QWidget *owner)
    : TMasterEditor(owner, {QStringLiteral("Dg"), QStringLiteral("Dünger"), QStringLiteral("duenger"),
                            QStringLiteral("idDuenger"), QStringLiteral("DungName"), QStringLiteral("DUNG"),
                            QStringLiteral("DGGRID"), QStringLiteral("BTNDG"), QStringLiteral("ZUW_DG"),
                            QStringLiteral("frmDg"), true})
{
    setupUi(this);
    connect(fseDgBN, &FloatSpinEdit::changed, this, &TfmDg::NAnrChange);
    connect(fseDgNAnr, &FloatSpinEdit::changed, this, &TfmDg::NAnrChange);
    connect(fseDgN, &FloatSpinEdit::changed, this, &TfmDg::NAnrChange);
    SetupEditor();
}

void TfmDg::NAnrChange()
{
    const QString n = AvailableNitrogenText(fseDgBN->text(), fseDgNAnr->text());
    // Writing the same text again changes nothing and ends the round.
    if (fseDgN->text() != n)
        fseDgN->setText(n);
    Change();
}

void TfmDg::EmptyInputs()
{
    TMasterEditor::EmptyInputs();
    fseDgNAnr->setText(QStringLiteral("100,00"));
    cbDgArt->setCurrentIndex(0);
    chbDgAusw->setChecked(true);
}
