#pragma once
// The info dialog (program title, version, release date) and the manual,
// both reached through the help menu and the dispatcher's id fmHilfe.

#include "ui_fmHilfe.h"

#include <QDialog>
#include <QPointer>

// The logo's path below the program folder (the manual: FileServices.h).
inline constexpr const char *kLogoPath = "Icons/Rvm.jpg";

class TfmHilfe : public QDialog, public Ui::TfmHilfe {
    Q_OBJECT
public:
    explicit TfmHilfe(QWidget *owner = nullptr);
    ~TfmHilfe() override;

public Q_SLOTS:
    void bbtnInfoOkClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
};

extern QPointer<TfmHilfe> fmHilfe;
