/*
 * Declares the measures form class and its global guarded pointer.
 */
#pragma once
// The measures editor.

#include "masterdata/MasterEditor.h"

#include "ui_fmMassn.h"

class TfmMassn : public TMasterEditor, public Ui::TfmMassn {
    Q_OBJECT
public:
    explicit TfmMassn(QWidget *owner = nullptr);
};

extern QPointer<TfmMassn> fmMassn;
