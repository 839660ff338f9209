#pragma once
// The crop editor: crops with their validity years and their nutrient need,
// and the import of a whole crop list from a CSV file.

#include "masterdata/MasterEditor.h"

#include "ui_fmKult.h"

#include <functional>

class TfmKult : public TMasterEditor, public Ui::TfmKult {
    Q_OBJECT
public:
    explicit TfmKult(QWidget *owner = nullptr);

    // Where the import takes its file from: the file dialog unless replaced
    // (the tests name a file). An empty path means cancelled.
    using FileChooser = std::function<QString()>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

public Q_SLOTS:
    void bbtnKultEinlClick();

private:
    void ImportCropList();
    void ReadCropCsv(const QString &path);

    FileChooser m_chooseFile;
};

extern QPointer<TfmKult> fmKult;
