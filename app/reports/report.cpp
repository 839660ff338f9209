#include "reports/report.h"

#include "reports/ReportPreview.h"
#include "reports/ReportRenderer.h"

#include "core/widgets/FormHost.h"
#include "core/data/DBFunc.h"
#include "core/data/DataModule.h"
#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/services/Messages.h"
#include "core/services/Texts.h"
#include "core/services/struktur.h"
#include "records/core/FieldRecords.h"
#include "core/services/Utf8.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <QRandomGenerator>

QPointer<TfmRep> fmRep;

namespace {

struct ReportQuery {
    const char *query;
    const char *source;
    const char *table;
    const char *sortOrder;
};

// Index order is the page map's dataset numbering.
const std::array<ReportQuery, TfmRep::QueryCount> kQueries = {{
    {"uqRSchlag", "udsRSchlag", "Schlag", "SchlagNr"},
    {"uqRErnte", "udsRErnte", "Ernte", "idErnte"},
    {"uqRBoBea", "udsRBoBea", "BodenBea", "idBodenbea"},
    {"uqRDgAnw", "udsRDgAnw", "Duengung", "idDuengung"},
    {"uqRPsmAnw", "udsRPsmAnw", "PsmAnw", "idPsmAnw"},
    {"uqRBUnt", "udsRBUnt", "BodenUnt", "idBodenunt"},
    {"uqRNmin", "udsRNmin", "Nmin", "idNmin"},
    {"uqRBereg", "udsRBereg", "Bereg", "BerDatum"},
    {"uqRKult", "udsRKult", "Schlag", "HauptfrNr"},
    {"uqRAum", "udsRAum", "Aum", "AumVerf"},
}};

struct ReportDataSetEntry {
    const char *name;
    int query;
    bool currentOnly;
};

const ReportDataSetEntry kReportDataSets[] = {
    {"frdsSchlag", TfmRep::RSchlag, true},   {"frdsSchlagGes", TfmRep::RSchlag, false},
    {"frdsErnte", TfmRep::RErnte, false},    {"frdsBoBea", TfmRep::RBoBea, false},
    {"frdsDgAnw", TfmRep::RDgAnw, false},    {"frdsPsmAnw", TfmRep::RPsmAnw, false},
    {"frdsBUnt", TfmRep::RBUnt, false},      {"frdsNmin", TfmRep::RNmin, false},
    {"frdsBereg", TfmRep::RBereg, false},    {"frdsKult", TfmRep::RKult, false},
    {"frdsAum", TfmRep::RAum, false},
};

// The report query of that name; every kind of a field's records names one.
size_t ReportQueryIndex(const char *name)
{
    for (size_t at = 0; at < kQueries.size(); ++at)
        if (qstrcmp(kQueries[at].query, name) == 0)
            return at;
    throw std::logic_error(std::string("Der Bericht hat keine Abfrage ") + name);
}

const char *const kSheetTemplate = "SchlagInfo.lrf";
const char *const kOverviewTemplate = "Uebersicht.lrf";

// The crop year as the main window shows it; only digits are a year, so
// no other text ever reaches an SQL statement.
QString SelectedYearText()
{
    QString year = TrimBlanks(ShownCropYear());
    if (year.isEmpty())
        year = TrimBlanks(PrgConf.SelectedYear);
    bool digits = !year.isEmpty();
    for (const QChar c : year)
        digits = digits && c.isDigit();
    if (!digits)
        throw ReportError(S("Es ist kein Anbaujahr gewählt."));
    return year;
}

ReportOutput DefaultOutput()
{
    ReportOutput output;
    output.preview = [](const PreparedDocument &document) {
        TReportPreview preview(document, QApplication::activeWindow());
        preview.exec();
    };
    output.printer = [] { return std::unique_ptr<QPrinter>(DefaultPrinter()); };
    return output; // progress: the report window's own display
}

// A printer job that several sheets add their pages to.
class SheetPrinter {
public:
    explicit SheetPrinter(std::unique_ptr<QPrinter> printer) : m_printer(std::move(printer)) {}
    ~SheetPrinter()
    {
        if (m_painter.isActive())
            m_painter.end();
    }

    void add(const PreparedDocument &document)
    {
        for (const PreparedPage &page : document.pages) {
            if (!m_painter.isActive()) {
                m_printer->setFullPage(true);
                m_printer->setPageLayout(
                    QPageLayout(QPageSize(page.size, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF()));
                if (!m_painter.begin(m_printer.get()))
                    throw ReportError(S("Der Drucker kann nicht angesprochen werden."));
            } else if (!m_printer->newPage()) {
                throw ReportError(S("Der Druck wurde abgebrochen."));
            }
            PaintPreparedPage(m_painter, page, m_printer->logicalDpiX() / 25.4);
        }
    }

    void finish()
    {
        if (m_painter.isActive() && !m_painter.end())
            throw ReportError(S("Der Druck konnte nicht abgeschlossen werden."));
    }

private:
    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
};

} // namespace

struct TfmRep::PrintRun {
    std::unique_ptr<SheetPrinter> printer;
};

ReportOutput &ReportOutputs()
{
    static ReportOutput output = DefaultOutput();
    return output;
}

void ResetReportOutput()
{
    ReportOutputs() = DefaultOutput();
}

// ============================================================== the window

TfmRep::TfmRep(QWidget *owner) : QDialog(owner)
{
    setObjectName(S("fmRep"));
    setWindowTitle(S("Berichte"));
    fmRep = this;
    Database *connection = dmDidud ? dmDidud->ucFeldra : nullptr;
    for (size_t i = 0; i < kQueries.size(); ++i) {
        m_queries[i] = NewQuery(this, S(kQueries[i].query));
        m_sources[i] = NewDataSource(this, S(kQueries[i].source));
        m_sources[i]->setDataset(m_queries[i]);
        m_queries[i]->setDatabase(connection);
    }
    for (const ReportDataSetEntry &entry : kReportDataSets) {
        const ReportRangeBegin begin = entry.currentOnly ? ReportRangeBegin::Current : ReportRangeBegin::First;
        const ReportRangeEnd end = entry.currentOnly ? ReportRangeEnd::Current : ReportRangeEnd::Last;
        m_reportDataSets << NewReportDataSet(this, S(entry.name), m_queries[size_t(entry.query)], begin, end);
    }
    m_schlagRep.setDataSets(m_reportDataSets);
    m_ueberRep.setDataSets(m_reportDataSets);
    m_schlagRep.setMainDataSet(FindReportDataSet(S("frdsSchlag")));
    m_ueberRep.setMainDataSet(FindReportDataSet(S("frdsSchlagGes")));
    m_ueberRep.onEnterView = [](const QStringList &lines, ReportView &view) { frUeberRepEnterRect(lines, view); };
    if (connection)
        OpenReportData();
}

TfmRep::~TfmRep()
{
    if (fmRep == this)
        fmRep = nullptr;
}

ReportDataSet *TfmRep::FindReportDataSet(const QString &name) const
{
    for (ReportDataSet *dataSet : m_reportDataSets)
        if (dataSet->objectName() == name)
            return dataSet;
    return nullptr;
}

void TfmRep::OpenReportData()
{
    if (!dmDidud || !dmDidud->ucFeldra)
        return;
    for (size_t i = 0; i < kQueries.size(); ++i)
        SetupQuery(*m_queries[i], *m_sources[i], *dmDidud->ucFeldra,
                   {.table = S(kQueries[i].table), .sortOrder = S(kQueries[i].sortOrder)});
}

void TfmRep::PrepareSchlagInfoData(bool skipTotals, qint64 fieldKey)
{
    // Totals first: a sheet whose totals were stored before its latest
    // records changed would contradict its own rows. Only the record card
    // stores totals (a database that can only be read keeps its stored
    // totals, and the sheet prints them rather than failing on the write).
    if (!skipTotals && m_storeTotals && fieldKey != 0)
        m_storeTotals(fieldKey);
    const BusyScope busy;
    // The field sheet's data: the field, then every kind of its records, each
    // read by the kind's own definition. The field is bound, not written into
    // the text: the statements read the same for every field, so printing all
    // sheets prepares each of them once.
    const QVariantList field{QVariant(fieldKey)};
    RunSql(*m_queries[RSchlag], GetSql(S("RSCHLAG"), S("?")), true, field);
    for (const FieldRecordKind &kind : FieldRecordKinds())
        RunSql(*m_queries[ReportQueryIndex(kind.reportQuery)], GetSql(S(kind.sqlKey), S("?")), true, field);
}

void TfmRep::PrepareUebersichtData()
{
    if (!dmDidud || !dmDidud->uqBetr || !dmDidud->uqBetr->isActive()) {
        m_chart.clear();
        return;
    }
    // Without a farm the overview is empty, as for a year without fields:
    // the queries run for no farm at all ("= NULL" matches no row), so the
    // template still finds every field it names.
    const QString farmText =
        dmDidud->uqBetr->isEmpty() ? S("NULL") : QString::number(dmDidud->CurrentFarmId());
    const QString yearText = SelectedYearText();
    const BusyScope busy;
    RunSql(*m_queries[RSchlag], GetSql(S("USCHLAG"), farmText, yearText), true);
    RunSql(*m_queries[RKult], GetSql(S("ANBGES"), farmText, yearText), true);
    FillUebersichtChart();
}

void TfmRep::FillUebersichtChart()
{
    Dataset &crops = *m_queries[RKult];
    m_chart.clear();
    if (!crops.isActive())
        return;
    // New colours on every overview, as before; nothing stores them.
    QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
    const int area = crops.fieldIndex(S("SUMHA"));
    const int crop = crops.fieldIndex(S("HauptfrNr"));
    const int harvestYear = crops.fieldIndex(S("Erntejahr"));
    for (int row = 0; row < crops.recordCount(); ++row) {
        PieSlice slice;
        slice.x = row + 1;
        // The area as a four-decimal amount, as it is stored.
        slice.value = std::round(crops.valueAt(row, area).toDouble() * 10000.0) / 10000.0;
        slice.label = crops.valueAt(row, crop).toString() + QLatin1Char(' ') + crops.valueAt(row, harvestYear).toString();
        slice.color = RandomSliceColor(random);
        m_chart.addSlice(std::move(slice));
    }
}

void TfmRep::PaintChartPicture(const QStringList &lines, ReportView &view)
{
    if (lines.isEmpty() || !view.isPicture())
        return;
    const QSize size = view.pixelSize();
    if (size.isEmpty())
        return;
    // The chart's white background is left to the paper: a PDF viewer may
    // show an opaque white picture a shade off the page's white, and a
    // picture with an alpha channel is stored without loss.
    QImage picture = m_chart.render(size).convertToFormat(QImage::Format_ARGB32);
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (line[x] == white)
                line[x] = qRgba(0, 0, 0, 0);
    }
    view.setPicture(picture);
}

void frUeberRepEnterRect(const QStringList &lines, ReportView &view)
{
    if (fmRep)
        fmRep->PaintChartPicture(lines, view);
}

QString TfmRep::TemplatePath(const QString &fileName) const
{
    return QDir(PrgConf.ProgramFolder).filePath(fileName);
}

void TfmRep::ApplyPageMap(Report &report, const QString &mapKey)
{
    if (mapKey.isEmpty())
        return;
    const TDim2Arr rows = SplitTable(GetDefinition(mapKey), 2);
    for (const TFeldArr &row : rows) {
        if (row.size() < 2)
            continue;
        bool pageOk = false;
        bool queryOk = false;
        const int page = row[0].trimmed().toInt(&pageOk);
        const int query = row[1].trimmed().toInt(&queryOk);
        // A row naming a page or query that does not exist changes nothing.
        if (!pageOk || !queryOk || page < 0 || page >= report.pageCount() || query < 0 || query >= QueryCount)
            continue;
        const Dataset &data = *m_queries[size_t(query)];
        report.setPageVisible(page, data.isActive() && !data.isEmpty());
    }
}

bool TfmRep::ReportProgressTick(const QString &label, int done, int total)
{
    if (const auto &hook = ReportOutputs().progress)
        return hook(label, done, total);
    if (!m_progress) {
        m_progress = std::make_unique<QProgressDialog>(QApplication::activeWindow());
        m_progress->setWindowTitle(S("Bericht"));
        m_progress->setCancelButtonText(S("Abbrechen"));
        m_progress->setWindowModality(Qt::ApplicationModal);
        m_progress->setMinimumDuration(400);
        m_progress->setAutoReset(false);
        m_progress->setAutoClose(false);
    }
    if (m_progress->labelText() != label)
        m_progress->setLabelText(label);
    m_progress->setMaximum(std::max(total, 1));
    m_progress->setValue(std::min(done, std::max(total, 1)));
    // Lets the display paint and the Cancel button be pressed.
    QCoreApplication::processEvents();
    return !m_progress->wasCanceled();
}

void TfmRep::EndProgress()
{
    // Hiding is not enough: a window that was not on screen yet keeps its
    // timer and would show itself, modal, over whatever opens next (the
    // preview), long after the report was prepared.
    m_progress.reset();
}

bool TfmRep::PrepareWithProgress(Report &report, const QString &label)
{
    return report.prepare([this, &label](int done, int total) { return ReportProgressTick(label, done, total); });
}

void TfmRep::RunReport(Report &report, const QString &mapKey)
{
    struct CloseAtEnd {
        TfmRep *form;
        ~CloseAtEnd()
        {
            form->EndProgress();
            form->close();
        }
    } closeAtEnd{this};
    ApplyPageMap(report, mapKey);
    if (!PrepareWithProgress(report, S("Der Bericht wird vorbereitet …")))
        return; // cancelled: no preview
    EndProgress();
    if (const auto &preview = ReportOutputs().preview)
        preview(report.prepared());
}

void TfmRep::ShowSchlagInfoReport(qint64 fieldKey)
{
    PrepareSchlagInfoData(false, fieldKey);
    m_schlagRep.loadFromFile(TemplatePath(S(kSheetTemplate)));
    RunReport(m_schlagRep, S("SINFO"));
}

void TfmRep::ShowUebersichtReport()
{
    PrepareUebersichtData();
    m_ueberRep.loadFromFile(TemplatePath(S(kOverviewTemplate)));
    RunReport(m_ueberRep, QString());
}

void TfmRep::AskPrintAllSchlagInfo()
{
    if (TakePrinterOrTell() && AskYes(Msg::AskPrintAll))
        PrintAllSchlagInfo();
}

namespace {

const char *const kNoPrinterText =
    "Es ist kein Drucker eingerichtet: Die Schlaginformationen können nicht gedruckt werden.\n\n"
    "So geht es weiter: einen Drucker einrichten (in den Druckereinstellungen des Systems) und dann noch "
    "einmal drucken, oder die Schlaginformation eines Schlages in der Vorschau öffnen (Menü „Schläge / "
    "Bearbeiten“, den Schlag wählen, „Schlaginfo“) und dort mit „Speichern“ als PDF-Datei speichern.";

} // namespace

bool TfmRep::TakePrinterOrTell()
{
    if (!m_takenPrinter && ReportOutputs().printer)
        m_takenPrinter = ReportOutputs().printer();
    if (m_takenPrinter)
        return true;
    ShowMessageKind(QString::fromUtf8(kNoPrinterText), MessageKind::Info);
    return false;
}

void TfmRep::BeginPrintRun()
{
    if (m_printRunDepth++ > 0)
        return;
    m_printRun = std::make_unique<PrintRun>();
}

void TfmRep::EndPrintRun()
{
    if (m_printRunDepth == 0 || --m_printRunDepth > 0)
        return;
    std::unique_ptr<PrintRun> run = std::move(m_printRun);
    if (run && run->printer)
        run->printer->finish();
}

bool TfmRep::PrintSchlagInfo(Dataset &fields, bool skipTotals)
{
    const qint64 fieldKey = fields.fieldByName(S("idSchlag")).asInteger();
    PrepareSchlagInfoData(skipTotals, fieldKey);
    m_schlagRep.loadFromFile(TemplatePath(S(kSheetTemplate)));
    struct ClearReport {
        Report &report;
        ~ClearReport() { report.clear(); }
    } clearAtEnd{m_schlagRep};
    const QString label = m_labelPrefix + S("Schlaginfo von Schlag %1 %2")
                                             .arg(fields.fieldByName(S("SchlagNr")).asString(),
                                   fields.fieldByName(S("SchlagName")).asString());
    if (!PrepareWithProgress(m_schlagRep, label))
        return false;

    const bool ownRun = m_printRunDepth == 0;
    if (ownRun)
        BeginPrintRun();
    struct EndOwnRun {
        TfmRep *form;
        bool own;
        ~EndOwnRun()
        {
            if (own && form->m_printRunDepth > 0) {
                // Left by an error: the job is dropped, not finished.
                form->m_printRunDepth = 0;
                form->m_printRun.reset();
            }
        }
    } endOwnRun{this, ownRun};
    if (!m_printRun->printer) {
        std::unique_ptr<QPrinter> printer = std::move(m_takenPrinter);
        if (!printer && ReportOutputs().printer)
            printer = ReportOutputs().printer();
        if (!printer)
            throw ReportError(QString::fromUtf8(kNoPrinterText));
        m_printRun->printer = std::make_unique<SheetPrinter>(std::move(printer));
    }
    m_printRun->printer->add(m_schlagRep.prepared());
    if (ownRun)
        EndPrintRun();
    return true;
}

void TfmRep::PrintAllSchlagInfo()
{
    if (!dmDidud || !dmDidud->uqBetr || !dmDidud->uqBetr->isActive() || dmDidud->uqBetr->isEmpty())
        return;
    const QString farmText = QString::number(dmDidud->CurrentFarmId());
    const QString yearText = SelectedYearText();
    std::unique_ptr<Dataset> fields(NewQuery(nullptr, S("uqSchlag")));
    std::unique_ptr<DataSource> source(NewDataSource(nullptr, S("udsSchlag")));
    SetupQuery(*fields, *source, *dmDidud->ucFeldra,
               {.table = S("schlag"), .keyFields = S("idSchlag"), .sortOrder = S("SchlagNr")});
    RunSql(*fields, GetSql(S("SCHLAG"), farmText, yearText), true);

    struct CloseProgress {
        TfmRep *form;
        ~CloseProgress() { form->EndProgress(); }
    } closeProgress{this};
    BeginPrintRun();
    QStringList skipped;
    QString firstError;
    bool cancelled = false;
    try {
        for (int i = 0; i < fields->recordCount() && !cancelled; ++i) {
            fields->setRecNo(i + 1);
            m_labelPrefix = S("Schlag %1 von %2: ").arg(i + 1).arg(fields->recordCount());
            try {
                // A cancel ends the whole run; a sheet is never prepared twice.
                cancelled = !PrintSchlagInfo(*fields, true);
            } catch (const ReportError &) {
                throw; // no printer, or a template fault: every sheet would fail
            } catch (const std::exception &error) {
                skipped << fields->fieldByName(S("SchlagNr")).asString() + QLatin1Char(' ')
                               + fields->fieldByName(S("SchlagName")).asString();
                if (firstError.isEmpty())
                    firstError = QString::fromUtf8(error.what());
            }
        }
    } catch (...) {
        m_labelPrefix.clear();
        m_printRunDepth = 0;
        m_printRun.reset();
        throw;
    }
    m_labelPrefix.clear();
    EndPrintRun();
    if (!skipped.isEmpty())
        throw ReportError(S("Die Schlaginformationen folgender Schläge wurden nicht gedruckt: %1\n%2")
                              .arg(skipped.join(S(", ")), firstError));
}

void TfmRep::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TfmRep::FormClose()
{
    // The report data go with the report; the window itself is freed by
    // whoever made it, once the operation it runs has returned.
    OpenReportData();
}

void WithReportForm(const std::function<void(TfmRep &form)> &use)
{
    if (fmRep) {
        QPointer<TfmRep> leftover = fmRep;
        leftover->close();
        delete leftover.data();
    }
    // One report operation is one action: its definitions (a sheet's nine
    // statements, for every field when all are printed) come from one
    // loading of the library.
    const DefinitionsLibraryHold definitions;
    std::unique_ptr<TfmRep> form = std::make_unique<TfmRep>(FormOwner());
    use(*form);
}
