#include "masterdata/kulturen.h"

#include "core/widgets/GuardedCall.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/widgets/OsServices.h"
#include "core/services/Texts.h"
#include "masterdata/CropListImport.h"

#include <QFile>

QPointer<TfmKult> fmKult;

TfmKult::TfmKult(QWidget *owner)
    : TMasterEditor(owner, {QStringLiteral("Kult"), QStringLiteral("Kulturen"), QStringLiteral("kultur"),
                            QStringLiteral("idKultur"), QStringLiteral("KultCode"), QStringLiteral("KULT"),
                            QStringLiteral("KULGRID"), QStringLiteral("BTNKULT"), QStringLiteral("ZUW_KULT"),
                            QStringLiteral("frmKult"), true})
{
    setupUi(this);
    connect(bbtnKultEinl, &QPushButton::clicked, this, &TfmKult::bbtnKultEinlClick);
    SetupEditor();
}

void TfmKult::EmptyInputs()
{
    meKultName->clear();
}

void TfmKult::bbtnKultEinlClick()
{
    RunGuarded(nullptr, [this] { ImportCropList(); });
}

void TfmKult::ImportCropList()
{
    const QString path = m_chooseFile
        ? m_chooseFile()
        : ChooseFileOrFolder(false, QStringLiteral("Csv|*.csv"), QString(), FileDialogOption::FileMustExist);
    if (TrimBlanks(path).isEmpty())
        return;
    if (!AskYes(Msg::AskReplaceCrops))
        return;
    ReadCropCsv(path);
}

void TfmKult::ReadCropCsv(const QString &path)
{
    Dataset *crops = ListDataset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageKind(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden:\r\n%2")
                            .arg(path, file.errorString()),
                        MessageKind::Error);
        return;
    }
    const CropListFile cropList = ReadCropListFile(file.readAll());
    file.close();
    // The file is checked before anything is deleted: a file that is not a
    // crop list costs no stored crop.
    if (!cropList.isCropList) {
        ShowMessageNumber(Msg::NoCropList, MessageKind::Warning);
        return;
    }
    try {
        ReplaceCropList(*crops, cropList, GetSql(QStringLiteral("DELDAT"), QStringLiteral("kultur")),
                        GetSql(QStringLiteral("KULT")));
    } catch (const CropListError &error) {
        ShowMessageKind(error.message(), MessageKind::Error);
        return;
    }
    ShowMessageNumber(Msg::DataImported, MessageKind::Warning);
    ListReplaced();
}
