#include "masterdata/kulturen.h"

#include "core/data/DBFunc.h"
#include "core/widgets/EditController.h"
#include "core/widgets/GuardedCall.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/widgets/OsServices.h"
#include "core/services/Texts.h"
#include "masterdata/core/CropListImport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>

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
    // The import replaces the list behind the inputs: what was typed is asked
    // about first, as on every other way of leaving the crop on display (a
    // save that fails stops here, with the input kept).
    Editor()->askSaveIfModified();
    const QString path = m_chooseFile
        ? m_chooseFile()
        : ChooseFileOrFolder(false, QStringLiteral("Csv|*.csv"), QString(), FileDialogOption::FileMustExist);
    if (TrimBlanks(path).isEmpty())
        return;
    if (!AskYes(Msg::AskReplaceCrops))
        return;
    ReadCropCsv(path);
}

namespace {

// Thrown out of the import's progress when the user cancels: the import rolls
// back and passes it on.
struct ImportCancelled {};

} // namespace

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
    const QByteArray bytes = file.readAll();
    file.close();

    // Shown only when the work still left would take more than a second; a
    // cancel is honoured until the new crops are committed, and rolls back.
    QProgressDialog progress(QStringLiteral("Die Kulturliste wird eingelesen …"), QStringLiteral("Abbrechen"), 0, 1000, this);
    progress.setWindowTitle(QStringLiteral("Kulturen importieren"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(1000);
    // Once shown, the window repaints and lets events run on every new value:
    // a tenth of a second between values keeps it moving and Cancel answering
    // without a thousand repaints per import.
    QElapsedTimer sinceLastValue;
    sinceLastValue.start();
    const auto showProgress = [&progress, &sinceLastValue](qint64 done, qint64 total) {
        if (progress.wasCanceled())
            throw ImportCancelled();
        const int value = total > 0 ? int(done * progress.maximum() / total) : progress.maximum();
        if (progress.isVisible() && value < progress.maximum() && sinceLastValue.elapsed() < 100)
            return;
        progress.setValue(value);
        sinceLastValue.restart();
        if (progress.wasCanceled())
            throw ImportCancelled();
    };
    try {
        const CropListFile cropList = ReadCropListFile(bytes);
        // The file is checked before anything is deleted: a file that is not
        // a crop list costs no stored crop.
        if (!cropList.isCropList) {
            ShowMessageNumber(Msg::NoCropList, MessageKind::Warning);
            return;
        }
        // The replacement's queries let no queued event run between them:
        // the list is drawn once the new crops are in, not after every step
        // (only the progress window, once shown, lets events run).
        const BusyScope busy;
        ReplaceCropList(*crops, cropList, GetSql(QStringLiteral("DELDAT"), QStringLiteral("kultur")),
                        GetSql(QStringLiteral("KULT")), showProgress);
    } catch (const CropListError &error) {
        progress.reset();
        ShowMessageKind(error.message(), MessageKind::Error);
        return;
    } catch (const ImportCancelled &) {
        progress.reset();
        ShowMessageKind(QStringLiteral("Der Import wurde abgebrochen. Die Kulturliste ist unverändert."),
                        MessageKind::Info);
        return;
    }
    progress.reset();
    ShowMessageNumber(Msg::DataImported, MessageKind::Warning);
    // The input given up at the question goes with the old list.
    Editor()->resetState();
    ListReplaced();
}
