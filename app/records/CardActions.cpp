// The record card's actions that lead out of it: the field sheet, the map
// link, the folder of agri-environment documents and the catch-crop details.

#include "records/kartei.h"

#include "records/anbzf.h"
#include "records/dgbilanz.h"
#include "records/erntekart.h"
#include "reports/report.h"

#include "core/widgets/FormHost.h"
#include "core/services/os/FileServices.h"
#include "core/services/IniFile.h"
#include "core/services/Messages.h"
#include "core/services/SafeFile.h"
#include "core/services/SpreadsheetAutomation.h"
#include "core/services/Texts.h"
#include "core/services/struktur.h"
#include "core/widgets/GridFrame.h"
#include "core/widgets/GuardedCall.h"
#include "core/services/Utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

} // namespace

void TfmKart::WireActions()
{
    const auto guarded = [this](void (TfmKart::*action)()) {
        return [this, action] { RunGuarded(nullptr, [this, action] { (this->*action)(); }); };
    };
    connect(bbtnKSchlagInfo, &QAbstractButton::clicked, this, guarded(&TfmKart::bbtnKSchlagInfoClick));
    connect(bbtnKGis, &QAbstractButton::clicked, this, guarded(&TfmKart::bbtnKGisClick));
    connect(bbtnKAumAndi, &QAbstractButton::clicked, this, guarded(&TfmKart::bbtnKAumAndiClick));
    connect(bbtnKAZF, &QAbstractButton::clicked, this, guarded(&TfmKart::bbtnKAZFClick));
    connect(bbtnKDgDvo, &QAbstractButton::clicked, this, guarded(&TfmKart::bbtnKDgDvoClick));
    connect(bbtnKDgBil, &QAbstractButton::clicked, this, guarded(&TfmKart::bbtnKDgBilClick));
    connect(bbtnErnKart, &QAbstractButton::clicked, this, guarded(&TfmKart::bbtnErnKartClick));
    connect(meKAZwFrucht, &MaskEdit::changed, this, [this] { meKAZwFruchtChange(); });
}

void TfmKart::meKAZwFruchtChange()
{
    bbtnKAZF->setEnabled(!TrimBlanks(meKAZwFrucht->text()).isEmpty());
}

void TfmKart::bbtnKSchlagInfoClick()
{
    CheckKartPending();
    const qint64 shown = FieldKey();
    // The report's totals are written into the card's totals controls; they
    // are stored already and count as no change. Afterwards the card stands
    // on the field it showed, whatever the print moved through.
    struct Restore {
        TfmKart *card;
        qint64 field;
        bool moved = false;
        ~Restore()
        {
            if (moved && card->Model().showField(field)) {
                card->ClearKartChangeFlags();
                card->ShowAllKartPanels();
            }
            card->ClearKartChangeFlags();
        }
    } restore{this, shown};
    WithReportForm([&](TfmRep &report) {
        // Each sheet shows the totals of its own rows: the model stores them
        // for the field before the sheet reads it.
        report.SetTotalsStore([this](qint64 field) { m_model->storeAllTotals(field); });
        if (m_fieldGrid->SelectedRowCount() < 2) {
            PreviewSchlagInfo(shown);
        } else if (report.TakePrinterOrTell() && AskYes(Msg::AskPrintSelected)) {
            restore.moved = true;
            PrintSelectedSchlagInfo();
        }
    });
}

void TfmKart::PreviewSchlagInfo(qint64 fieldKey)
{
    if (fmRep)
        fmRep->ShowSchlagInfoReport(fieldKey);
}

void TfmKart::PrintSelectedSchlagInfo()
{
    if (!fmRep)
        return;
    TfmRep &report = *fmRep;
    report.BeginPrintRun();
    struct EndRun {
        TfmRep &report;
        bool finished = false;
        ~EndRun()
        {
            if (!finished)
                report.EndPrintRun();
        }
    } endRun{report};
    // The fields selected when the user asked, in listed order.
    const QList<qint64> selected = SelectedFieldKeys();
    for (const qint64 field : selected) {
        if (!m_model->showField(field))
            continue;
        // The totals of each sheet are those of its own rows (stored for the
        // field the list now stands on, before its data are read).
        if (!report.PrintSchlagInfo(*Fields(), false))
            break; // cancelled: the rest is not printed
    }
    endRun.finished = true;
    report.EndPrintRun();
}

void TfmKart::bbtnKGisClick()
{
    OpenWebAddress(ProgramIniValue(S("Sla"), S("ZEDeza.ini"), S("Gis")));
}

void TfmKart::bbtnKAumAndiClick()
{
    // Without a data folder there is no such folder: never the file system's
    // root instead.
    if (TrimBlanks(PrgConf.DataFolder).isEmpty()) {
        ShowMessageNumber(Msg::CannotOpen, MessageKind::Info);
        return;
    }
    TryOpenDocument(QDir(PrgConf.DataFolder).filePath(S("AUM")),
                    S("Legen Sie im Datenordner den Ordner AUM an und legen Sie die Unterlagen zu den "
                      "Agrarumweltmaßnahmen darin ab."));
}

void TfmKart::bbtnKAZFClick()
{
    // The dialog reads the field list's current record: the field shown.
    if (FieldKey() == 0 || !m_model->showField(FieldKey()))
        return;
    fmAZF = TfmAZF::CreateFor(nullptr, Fields(), FarmKey(), FieldKey(), false);
    std::unique_ptr<TfmAZF> dialog(fmAZF.data());
    dialog->exec();
    dialog.reset();
    fmAZF = nullptr;
}

void TfmKart::bbtnKDgDvoClick()
{
    // Without a data folder the paths would start at the file system's root.
    const QString dataFolder = TrimBlanks(PrgConf.DataFolder);
    if (dataFolder.isEmpty() || TrimBlanks(PrgConf.SelectedYear).isEmpty()) {
        ShowMessageNumber(Msg::CannotOpen, MessageKind::Info);
        return;
    }
    const QDir folder(QDir(dataFolder).filePath(S("DVO")));
    const QString workbook = folder.filePath(S("AnwDvo") + TrimBlanks(PrgConf.SelectedYear) + S(".xlsm"));
    // The year's workbook starts as a copy of the template; one that exists
    // (also through a link) is the user's and stays as it is.
    if (!QFileInfo(workbook).exists()) {
        QFile source(folder.filePath(S("Bedarfsmappe.xlsm")));
        if (!source.open(QIODevice::ReadOnly)) {
            ShowCannotOpen(workbook, S("Die Vorlage fehlt. Legen Sie sie als \u201E%1\u201C ab.")
                                         .arg(QDir::toNativeSeparators(source.fileName())));
            return;
        }
        // Copied whole or not at all: a cut copy would stand there as the
        // year's workbook for good.
        if (const int error = WriteFileWhole(workbook, source.readAll(), ExistingFile::Keep); error != 0) {
            ShowCannotOpen(workbook, FileWriteErrorText(error) + S(" ") + FileWriteAdvice(error), MessageKind::Error);
            return;
        }
    }
    if (!AskYes(Msg::AskOpenWorkbook))
        return;
    OpenWorkbookAndClear(workbook, S("Bedarf Herbst"), true, S("A10;H10;M10;O10;U10;AD10;"),
                         S("F500;J500;M500;P500;X500;AD500;"));
}

void TfmKart::bbtnKDgBilClick()
{
    CheckKartPending();
    // The crop's code heads the main crop's text ("311 Winterraps"); a field
    // without main crop has none, and the balance then shows no need.
    const QString crop = TrimBlanks(meKAHauptfrNr->text());
    const QString code = crop.section(QLatin1Char(' '), 0, 0);
    RunDispatchedForm(fmDgBlz, [&] { return TfmDgBlz::CreateFor(nullptr, *m_model, code); },
                      [](TfmDgBlz &dialog) { dialog.exec(); });
}

void TfmKart::bbtnErnKartClick()
{
    CheckKartPending();
    // The dialog edits the harvest list's current record: make sure that is
    // the harvest on display.
    Dataset &harvests = *Detail(CardPanel::KErn);
    const qint64 harvest = Panel(CardPanel::KErn)->shownKey();
    if (harvest == 0 || !harvests.locate(S("idErnte"), QVariant::fromValue(harvest)))
        return;
    RunDispatchedForm(fmEKVX, [&] { return TfmEKVX::CreateFor(nullptr, *m_model, FarmKey(), FieldKey(), harvest); },
                      [](TfmEKVX &dialog) { dialog.exec(); });
}
