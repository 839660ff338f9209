#include "masterdata/kulturen.h"

#include "core/widgets/EditController.h"
#include "core/widgets/GuardedCall.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/widgets/OsServices.h"
#include "core/services/Texts.h"
#include "masterdata/CropListImport.h"

#include <QFile>

QPointer<TfmKult> fmKult;

TfmKult::TfmKult(QWidget *owner)
    : TMasterEditor(owner, {.formKey = QStringLiteral("Kult"),
                            .caption = QStringLiteral("Kulturen"),
                            .table = QStringLiteral("kultur"),
                            .keyField = QStringLiteral("idKultur"),
                            .sortField = QStringLiteral("KultCode"),
                            .sqlKey = QStringLiteral("KULT"),
                            .gridList = QStringLiteral("KULGRID"),
                            .buttonList = QStringLiteral("BTNKULT"),
                            .assignList = QStringLiteral("ZUW_KULT"),
                            .frameName = QStringLiteral("frmKult"),
                            .keepLayout = true})
{
    setupUi(this);
    connect(bbtnKultEinl, &QPushButton::clicked, this, &TfmKult::bbtnKultEinlClick);
    SetupEditor();
    // A new crop starts as a copy of the crop shown: only the name is
    // emptied, code, validity years and need values stay.
    Editor()->setEmptyInputs([this] { meKultName->clear(); });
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
