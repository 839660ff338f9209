#pragma once
// The two reports of the program and what they need, held by a window that
// is never shown: the field information sheet of one field ("SchlagInfo.lrf")
// and the crop overview of a farm and crop year with its pie chart
// ("Uebersicht.lrf"). The templates lie in the program folder and are read
// anew for every report, so a changed template takes effect at once.
//
// Callers make the window, call one report operation and free it again
// (WithReportForm does all three); the window is freed only after the
// operation it runs has returned.

#include "reports/PieChart.h"
#include "reports/ReportEngine.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class DataSource;
class Dataset;
class QPrinter;
class QProgressDialog;
class ReportDataSet;

// Where prepared reports go. The defaults are the preview window, the
// system's default printer and a progress window with Cancel; tests put in
// their own.
struct ReportOutput {
    // Shows a prepared report modally.
    std::function<void(const PreparedDocument &document)> preview;
    // The printer that prints without a dialog; nullptr when there is none.
    std::function<std::unique_ptr<QPrinter>()> printer;
    // Told how far a report is; false when the user cancelled. The label
    // says what is being prepared; done and total count records.
    std::function<bool(const QString &label, int done, int total)> progress;
};
// The outputs in use; replace members to redirect them, ResetReportOutput
// brings the defaults back.
ReportOutput &ReportOutputs();
void ResetReportOutput();

class TfmRep : public QDialog {
    Q_OBJECT
public:
    explicit TfmRep(QWidget *owner = nullptr);
    ~TfmRep() override;

    // The report queries, in the order the page map counts them.
    enum QueryIndex {
        RSchlag = 0, // the field (sheet) or the farm's fields (overview)
        RErnte,
        RBoBea,
        RDgAnw,
        RPsmAnw,
        RBUnt,
        RNmin,
        RBereg,
        RKult, // area per crop (overview)
        RAum,
        QueryCount
    };
    Dataset *Query(int index) const { return m_queries.at(size_t(index)); }
    ReportDataSet *FindReportDataSet(const QString &name) const;
    Report &SchlagReport() { return m_schlagRep; }
    Report &UeberReport() { return m_ueberRep; }
    const PieChart &Chart() const { return m_chart; }

    // Sets the ten report queries up afresh, open and empty.
    void OpenReportData();
    // Loads the sheet data of one field. Unless skipped, the field's totals
    // are recomputed and stored first (through the record card, when it
    // stands on that field), so the sheet shows totals that agree with its
    // own rows.
    void PrepareSchlagInfoData(bool skipTotals, qint64 fieldKey);
    // Loads the fields and the area per crop of the current farm and crop
    // year, and fills the chart. Without farms both are empty.
    void PrepareUebersichtData();
    // Applies the page map `mapKey` (may be empty), prepares the report with
    // the progress display and shows it in the preview; then closes.
    void RunReport(Report &report, const QString &mapKey);

    // Who stores a field's totals before its sheet is read: the record card,
    // for the fields it shows; without one the stored totals are shown.
    void SetTotalsStore(std::function<void(qint64 fieldKey)> store) { m_storeTotals = std::move(store); }

    void ShowSchlagInfoReport(qint64 fieldKey);
    void ShowUebersichtReport();
    // Without a printer says so (and how to go on) and asks nothing; else
    // message 17, on Yes PrintAllSchlagInfo.
    void AskPrintAllSchlagInfo();
    // Takes the printer that prints without a dialog for the next print run;
    // without one, tells the user the ways on (a printer to set up, a sheet
    // saved as PDF from the preview) and is false. Called before a print is
    // asked for, so that nothing is asked that cannot be done.
    bool TakePrinterOrTell();
    // Prints the sheet of every field of the current farm and selected crop
    // year (fields of "000" crops included) as one print job. Cancel in the
    // progress display ends the run; a sheet that fails is skipped and the
    // fields skipped are reported once at the end.
    void PrintAllSchlagInfo();
    // Prints the sheet of the field `fields` stands on, without preview.
    // Inside a print run (BeginPrintRun) the pages join the run's job;
    // otherwise the sheet is a job of its own. False when the user
    // cancelled. Throws ReportError when there is no printer.
    bool PrintSchlagInfo(Dataset &fields, bool skipTotals);
    // Several sheets as one print job: between the two calls every
    // PrintSchlagInfo adds its pages to the same job. EndPrintRun finishes
    // the job (also after a cancel: what was printed stays printed).
    void BeginPrintRun();
    void EndPrintRun();

    void FillUebersichtChart();
    // Paints the chart into a picture view that has text lines.
    void PaintChartPicture(const QStringList &lines, ReportView &view);

    // The progress display's answer for the report running now.
    bool ReportProgressTick(const QString &label, int done, int total);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormClose();
    QString TemplatePath(const QString &fileName) const;
    void ApplyPageMap(Report &report, const QString &mapKey);
    bool PrepareWithProgress(Report &report, const QString &label);
    // The progress window goes once a preparation (or a print run) is over.
    void EndProgress();

    std::array<Dataset *, QueryCount> m_queries{};
    std::array<DataSource *, QueryCount> m_sources{};
    QList<ReportDataSet *> m_reportDataSets;
    Report m_schlagRep;
    Report m_ueberRep;
    PieChart m_chart;
    std::unique_ptr<QProgressDialog> m_progress;
    struct PrintRun;
    std::unique_ptr<PrintRun> m_printRun;
    std::unique_ptr<QPrinter> m_takenPrinter; // TakePrinterOrTell's, for the next run
    int m_printRunDepth = 0;
    std::function<void(qint64)> m_storeTotals;
    QString m_labelPrefix; // where a print run stands, before each sheet's label
};

extern QPointer<TfmRep> fmRep;

// Makes the report window (closing one left over), runs `use` on it and
// frees it afterwards, also when `use` throws.
void WithReportForm(const std::function<void(TfmRep &form)> &use);

// The overview's enter-view handler: hands the view to the chart painter of
// the report window, when one exists.
void frUeberRepEnterRect(const QStringList &lines, ReportView &view);
