#pragma once
// The field record card: the window in which the user keeps everything that
// happens on the fields of one farm in one crop year.

#include "ui_fmKart.h"

#include <QDialog>
#include <QPointer>

class TfmKart : public QDialog, public Ui::TfmKart {
    Q_OBJECT
public:
    explicit TfmKart(QWidget *owner = nullptr);
    ~TfmKart() override;
};

extern QPointer<TfmKart> fmKart;
