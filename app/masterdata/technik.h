/*
 * Declares the machinery form class and its global guarded pointer.
 */
#pragma once
// The machinery editor.

#include "masterdata/MasterEditor.h"

#include "ui_fmTech.h"

class TfmTech : public TMasterEditor, public Ui::TfmTech {
    Q_OBJECT
public:
    explicit TfmTech(QWidget *owner = nullptr);
};

extern QPointer<TfmTech> fmTech;
