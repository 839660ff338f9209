#pragma once
// The fertiliser editor. A fertiliser marked "in Auswahl" is offered in the
// record card's fertiliser list; its available nitrogen follows from the
// gross nitrogen and the availability.

#include "masterdata/MasterEditor.h"

#include "ui_fmDg.h"

class TfmDg : public TMasterEditor, public Ui::TfmDg {
    Q_OBJECT
public:
    explicit TfmDg(QWidget *owner = nullptr);

public Q_SLOTS:
    // Available N := gross N × availability / 100, the availability counting
    // at most 100 %; both read with 2 decimals, an invalid text as 0.
    void NAnrChange();
};

extern QPointer<TfmDg> fmDg;

// The available nitrogen for the texts of gross N and availability, as the
// editor shows it ("40,00").
QString AvailableNitrogenText(const QString &grossN, const QString &availability);
