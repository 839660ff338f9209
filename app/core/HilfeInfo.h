#pragma once
// The info dialog (program title, version, release date) and the manual,
// both reached through the help menu and the dispatcher's id fmHilfe.

#include "ui_fmHilfe.h"

#include <QDialog>
#include <QPointer>

// The manual's file name in the program folder, and the logo's path below it.
inline constexpr const char *kManualFileName = "Feldrahilfe.pdf";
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

// Opens folder + "Feldrahilfe.pdf" with the desktop's program for PDF files,
// through the document opener of FileServices.h; message 20 (kind H) when the
// file is missing or no program can open it. Does not wait for the viewer.
void OpenManual(const QString &folder);
