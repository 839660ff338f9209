#pragma once
// The catch-crop dialog "Zwischenfruchtanbau": the sowing date of a field's
// catch crop, what became of it and its green-matter yield. Crop planning
// opens it to edit the field on display; the record card opens it read-only.
// It works on the caller's field list and writes a save at once.

#include "ui_fmAZF.h"

#include "core/widgets/TaskWindow.h"

#include <QPointer>

#include "core/widgets/InputControl.h"

class Dataset;

class TfmAZF : public TaskWindow, public Ui::TfmAZF {
    Q_OBJECT
public:
    // `fields` is the caller's field list, standing on the field to show;
    // farm and field key find it again for a save. Without `editable` the
    // inputs and Save cannot be used.
    TfmAZF(QWidget *owner, Dataset *fields, qint64 farmKey, qint64 fieldKey, bool editable);
    static TfmAZF *CreateFor(QWidget *owner, Dataset *fields, qint64 farmKey, qint64 fieldKey, bool editable)
    {
        return new TfmAZF(owner, fields, farmKey, fieldKey, editable);
    }

    // Writes the three values into the field (message 5 when the list cannot
    // be changed; nothing when farm or field are gone).
    void SaveData();
    // An entry an input refused and undid is no change.
    bool IsModified() const { return AnyInputTouched(m_inputs); }

protected:
    void FormShow() override;
    // Typed values are asked about on every way out, Escape included: Yes
    // saves them first, and a save that fails keeps the dialog open.
    bool ConfirmClose() override;

private:

    QPointer<Dataset> m_fields;
    qint64 m_farmKey = 0;
    qint64 m_fieldKey = 0;
    bool m_editable = false;
    QList<QPointer<QWidget>> m_inputs; // the inputs the user may change
};

extern QPointer<TfmAZF> fmAZF;
