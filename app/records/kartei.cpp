#include "records/kartei.h"

QPointer<TfmKart> fmKart;

TfmKart::TfmKart(QWidget *owner)
    : QDialog(owner)
{
    setupUi(this);
}

TfmKart::~TfmKart()
{
    if (fmKart == this)
        fmKart = nullptr;
}
