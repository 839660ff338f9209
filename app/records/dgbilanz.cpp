#include "records/dgbilanz.h"

#include "core/widgets/FormHost.h"
#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/services/struktur.h"
#include "core/widgets/Components.h"
#include "core/widgets/GuardedCall.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/widgets/KartFunc.h"
#include "core/widgets/TransferFields.h"
#include "records/core/FertiliserBalance.h"
#include "records/core/CardModel.h"

#include <QColor>
#include <QPalette>

#include <array>

QPointer<TfmDgBlz> fmDgBlz;

namespace {

const QString kAppliedList = QStringLiteral("ZUW_DGBILDG");
const QString kNeedList = QStringLiteral("ZUW_DGBILKULT");

const QColor kCoveredColour(0x00, 0x80, 0x00);
const QColor kShortfallColour(0xFF, 0x00, 0x00);

} // namespace

TfmDgBlz::TfmDgBlz(QWidget *owner, CardModel &model, const QString &cropCode)
    : TaskWindow(owner, WindowPlacement::Centred)
    , m_cropCode(cropCode)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // The close action frees the dialog; the caller's own free of the
    // (then cleared) global reference does nothing.
    setAttribute(Qt::WA_DeleteOnClose);
    RequireAssignmentControls(this, kAppliedList);
    RequireAssignmentControls(this, kNeedList);
    if (!dmDidud || !dmDidud->ucFeldra)
        throw MissingComponentError("Die Düngebilanz braucht die geöffnete Datenbank.");
    m_fields = &model.fields();

    // Only the crops valid in the selected year are listed, in key order: of
    // two crops of one code valid in the same year the older entry counts.
    uqKult = NewQuery(this, QStringLiteral("uqKult"));
    udsKult = NewDataSource(this, QStringLiteral("udsKult"));
    SetupQuery(*uqKult, *udsKult, *dmDidud->ucFeldra,
               {.table = QStringLiteral("kultur"), .keyFields = QStringLiteral("idKultur"),
                .sortOrder = QStringLiteral("idKultur")});
    RunSql(*uqKult, GetKultSql(PrgConf.SelectedYear), true);

    for (MaskEdit *box : {meDgBNSal, meDgBP2O5Sal, meDgBK2OSal, meDgBMgOSal, meDgBSSal, meDgBCaOSal})
        connect(box, &MaskEdit::changed, this, [this, box] { DgBChange(box); });
    connect(bbtnDgBClose, &QAbstractButton::clicked, this, [this] { CloseForm(this); });
}

TfmDgBlz::~TfmDgBlz()
{
    if (fmDgBlz == this)
        fmDgBlz = nullptr;
}

void TfmDgBlz::FormShow()
{
    LoadButtonIcons(this, QStringLiteral("BTNDBLZ"));
    // The totals stored in the card's current field, as they are now (the
    // card keeps them current after every fertilising or Nmin save).
    if (m_fields && m_fields->isActive() && !m_fields->isEmpty())
        TransferFields(this, *m_fields, TransferDirection::Load, kAppliedList);
    // Without a crop of that code the need and the balance stay empty, and
    // no balance gets a colour.
    if (uqKult->locate(QStringLiteral("KultCode"), m_cropCode)) {
        TransferFields(this, *uqKult, TransferDirection::Load, kNeedList);
        CalcBalance();
    }
}

void TfmDgBlz::CalcBalance()
{
    const struct {
        MaskEdit *applied;
        MaskEdit *need;
        MaskEdit *balance;
    } rows[] = {
        {meDgBNIst, meDgBNBed, meDgBNSal},       {meDgBP2O5Ist, meDgBP2O5Bed, meDgBP2O5Sal},
        {meDgBK2OIst, meDgBK2OBed, meDgBK2OSal}, {meDgBMgOIst, meDgBMgOBed, meDgBMgOSal},
        {meDgBSIst, meDgBSBed, meDgBSSal},       {meDgBCaOIst, meDgBCaOBed, meDgBCaOSal},
    };
    for (const auto &row : rows)
        row.balance->setText(CalcNutrientBalance(row.applied->text(), row.need->text()));
}

void TfmDgBlz::DgBChange(MaskEdit *balanceBox)
{
    const QColor colour =
        ClassifyBalance(balanceBox->text()) == BalanceClass::Shortfall ? kShortfallColour : kCoveredColour;
    // The text colour alone: the box keeps its cream background.
    QPalette palette = balanceBox->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Text, colour);
    balanceBox->setPalette(palette);
}
