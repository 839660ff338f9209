#pragma once
// The fertiliser balance dialog "Düngebilanz kg/ha": for the record card's
// current field, the need of its main crop ("Bedarf"), the nutrients applied
// as stored in the field record ("Ist") and their difference ("Saldo"), for
// N, P2O5, K2O, MgO, S and CaO. A shortfall shows red, zero and a surplus
// green. It only reads: nothing is written to the database.
//
// The card opens it with the code of the field's main crop:
//     RunDispatchedForm(fmDgBlz, [&] { return TfmDgBlz::CreateFor(nullptr, model, cropCode); },
//                       [](TfmDgBlz &dialog) { dialog.exec(); });
// The dialog frees itself when it closes; fmDgBlz is null afterwards.

#include "ui_fmDgBlz.h"

#include "core/widgets/TaskWindow.h"

#include <QPointer>

class CardModel;
class DataSource;
class Dataset;
class MaskEdit;

class TfmDgBlz : public TaskWindow, public Ui::TfmDgBlz {
    Q_OBJECT
public:
    // Reads the field the card's model stands on and opens its own list of
    // the crops valid in the selected crop year. `cropCode` is compared
    // exactly with the crops' KultCode.
    TfmDgBlz(QWidget *owner, CardModel &model, const QString &cropCode);
    ~TfmDgBlz() override;
    static TfmDgBlz *CreateFor(QWidget *owner, CardModel &model, const QString &cropCode)
    {
        return new TfmDgBlz(owner, model, cropCode);
    }

    // Each balance box := applied minus need (FertiliserBalance.h).
    void CalcBalance();

protected:
    void FormShow() override;

private:
    // The balance box's text colour by the sign of its text.
    void DgBChange(MaskEdit *balanceBox);

    QString m_cropCode;
    Dataset *uqKult = nullptr;
    DataSource *udsKult = nullptr;
    QPointer<Dataset> m_fields;
};

extern QPointer<TfmDgBlz> fmDgBlz;
