#pragma once
// The operator editor: the people and contractors who do the work.

#include "masterdata/MasterEditor.h"

#include "ui_fmAnw.h"

class TfmAnw : public TMasterEditor, public Ui::TfmAnw {
    Q_OBJECT
public:
    explicit TfmAnw(QWidget *owner = nullptr);
};

extern QPointer<TfmAnw> fmAnw;
