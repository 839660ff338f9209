#pragma once
// The farm editor: the farms of the data module's farm list, which is also
// the main window's farm list, so every change shows there at once.

#include "masterdata/MasterEditor.h"

#include "ui_fmBetr.h"

class TfmBetr : public TMasterEditor, public Ui::TfmBetr {
    Q_OBJECT
public:
    explicit TfmBetr(QWidget *owner = nullptr);
};

extern QPointer<TfmBetr> fmBetr;
