#pragma once
// The plant-protection product editor. A product marked "in Auswahl" is
// offered in the record card's product list.

#include "masterdata/MasterEditor.h"

#include "ui_fmPsm.h"

class TfmPsm : public TMasterEditor, public Ui::TfmPsm {
    Q_OBJECT
public:
    explicit TfmPsm(QWidget *owner = nullptr);
};

extern QPointer<TfmPsm> fmPsm;
