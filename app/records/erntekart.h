#pragma once
// The harvest details dialog "VX - Angaben Ernte": what the certification
// scheme asks for about one harvest of the record card (plot and batch,
// assessment, conditions at harvest, tuber defects and their share, delivery
// note, storage place, removal of the by-product, remarks). It shows and
// writes the card's harvest record directly, so the card must be open while
// it is; a save is applied at once and the dialog stays open. Typed values
// are asked about on every way out (Zurück, Escape, the window's close
// icon), as in every other window: Yes saves them first.
//
// The card opens it for the harvest on display, which is the current record
// of its harvest list:
//     RunDispatchedForm(fmEKVX,
//                       [&] { return TfmEKVX::CreateFor(nullptr, model, farmKey, fieldKey, harvestKey); },
//                       [](TfmEKVX &dialog) { dialog.exec(); });
// The dialog frees itself when it closes; fmEKVX is null afterwards.

#include "ui_fmEKVX.h"

#include "core/widgets/TaskWindow.h"

#include <QPointer>

class CardModel;
class Dataset;

class TfmEKVX : public TaskWindow, public Ui::TfmEKVX {
    Q_OBJECT
public:
    // Works on the field and harvest lists of the card's model. The keys
    // find the harvest again for a save: farm (idBetrieb), field (idSchlag),
    // harvest (idErnte).
    TfmEKVX(QWidget *owner, CardModel &model, qint64 farmKey, qint64 fieldKey, qint64 harvestKey);
    ~TfmEKVX() override;
    static TfmEKVX *CreateFor(QWidget *owner, CardModel &model, qint64 farmKey, qint64 fieldKey, qint64 harvestKey)
    {
        return new TfmEKVX(owner, model, farmKey, fieldKey, harvestKey);
    }

    // Writes the fourteen values into the harvest record in one transaction
    // (message 5 when the harvest list cannot be changed; nothing at all when
    // farm, field or harvest are gone). A refused save passes the error on
    // and leaves nothing pending in the card's harvest list.
    void SaveData();
    bool IsModified() const { return m_modified; }

protected:
    void FormShow() override;
    bool ConfirmClose() override;

private:

    QPointer<Dataset> m_fields;
    QPointer<Dataset> m_harvests;
    qint64 m_farmKey = 0;
    qint64 m_fieldKey = 0;
    qint64 m_harvestKey = 0;
    bool m_modified = false; // a value was typed or chosen since the harvest was shown or saved
};

extern QPointer<TfmEKVX> fmEKVX;
