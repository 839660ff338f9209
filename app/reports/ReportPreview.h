#pragma once
// The modal preview of a prepared report: zoom, page navigation, a search
// across the pages' texts, saving as PDF or CSV, printing, the manual and
// Close. The caller shows it with exec().
//
// It draws with the renderer's RenderPageImage at the resolution of the zoom,
// so what it shows is what the printer and the PDF file get. The dialog keeps
// its own copy of the document: the caller's report may be cleared while the
// preview is open.
//
// The three ways out of the program (the file chooser, the print dialog, the
// manual's viewer) go through ReportPreviewHooks, so a test can answer them.

#include "reports/ReportEngine.h"

#include <QCache>
#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QToolButton;

// The file filters Save offers, in this order.
inline constexpr const char *kPreviewPdfFilter = "PDF-Datei (*.pdf)";
inline constexpr const char *kPreviewCsvFilter = "CSV-Datei (*.csv)";

// What the user chose in the save dialog; an empty path means Cancel.
struct PreviewSaveChoice {
    QString path;
    QString filter; // one of the offered filters, as offered
};

// Every member left empty takes its default (the real dialogs, OpenManual).
struct ReportPreviewHooks {
    // Asks for the file to save to, starting from `suggestedPath`.
    std::function<PreviewSaveChoice(QWidget *owner, const QString &suggestedPath, const QStringList &filters)>
        chooseSaveFile;
    // Whether the system has any printer at all (an installed one or a default).
    std::function<bool()> printerInstalled;
    // A printer the user has set up for a document of `pageCount` pages;
    // nullptr when cancelled. Its print range (all, from–to, the current
    // page) says which pages to print.
    std::function<std::unique_ptr<QPrinter>(QWidget *owner, int pageCount)> choosePrinter;
    // Opens the manual that lies in `folder`.
    std::function<void(const QString &folder)> openManual;
    // The folder of the manual; empty: the program folder (ProgramFolder()).
    QString programFolder;
};

class TReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit TReportPreview(const PreparedDocument &document, QWidget *owner = nullptr,
                            ReportPreviewHooks hooks = {});
    ~TReportPreview() override;

    // The page on display, from 0; -1 for a document without pages.
    int currentPage() const { return m_current; }
    // The resolution the page on display is drawn at, in dots per inch of
    // logical (device independent) pixels.
    double pageDpi() const;

    void showPage(int page);
    // Looks for the text of the search field: a new text from the page on
    // display on, the same text again from the page after it; past the last
    // page the search goes on from the first.
    void findNext();
    void save();
    void print();
    void openHelp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    enum ZoomFit { WholePage = -1, PageWidth = -2 };

    void buildWindow();
    QToolButton *addButton(QAction *action, const char *objectName);
    QAction *newAction(const QString &text, const QString &toolTip, const QKeySequence &key);
    void zoomStep(int direction);
    void refreshPage();
    void updateControls();
    QImage pageImage(int page, double dpi);

    PreparedDocument m_document;
    ReportPreviewHooks m_hooks;
    int m_current = -1;
    QString m_lastSearch;   // the text the last search looked for
    QString m_highlight;    // texts of the page containing it are marked

    // Rendered pages at m_cacheDpi (device pixels); emptied when the zoom
    // changes. Its cost is in megabytes, so a long report at a high zoom
    // does not hold every page.
    QCache<int, QImage> m_cache;
    double m_cacheDpi = 0;

    // What the page view holds; a resize that changes none of it (the scroll
    // bars coming and going) draws nothing anew.
    struct Shown {
        int page = -1;
        double dpi = 0;
        QString highlight;
        bool operator==(const Shown &) const = default;
    };
    Shown m_shown;

    QComboBox *m_zoom = nullptr;
    QAction *m_zoomIn = nullptr;
    QAction *m_zoomOut = nullptr;
    QAction *m_first = nullptr;
    QAction *m_prior = nullptr;
    QAction *m_next = nullptr;
    QAction *m_last = nullptr;
    QSpinBox *m_pageNumber = nullptr;
    QLineEdit *m_findText = nullptr;
    QAction *m_find = nullptr;
    QAction *m_save = nullptr;
    QAction *m_print = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_pageView = nullptr;
    QStatusBar *m_status = nullptr;
    QLabel *m_pageLabel = nullptr;
};
