/*
 * Shows a prepared report in a modal dialog and lets the user zoom, page through, search, save,
 * print and open the manual. Every toolbar control is a QAction or widget whose handler runs
 * through RunGuarded and ends in showPage, refreshPage, findNext, save or print. m_current is the
 * shared state: showPage clamps it, updateControls mirrors it into the controls, and refreshPage
 * renders it. A page is drawn only when the page, zoom resolution or search mark differs from what
 * the view already holds. Rendered images come from a size-limited cache that is emptied whenever
 * the resolution changes.
 */
#include "reports/ReportPreview.h"

#include "core/services/os/FileServices.h"
#include "core/services/IniFile.h"
#include "core/services/Messages.h"
#include "core/widgets/GuardedCall.h"
#include "core/widgets/OsServices.h"
#include "reports/ReportRenderer.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <iterator>

namespace {

// Grey around the page in the view, in logical pixels.
constexpr int kPageMargin = 12;
// A window shrunk to almost nothing still gets a page of a few pixels
// rather than an empty image.
constexpr double kMinDpi = 8;
// The rendered pages kept at one zoom, in megabytes (an A4 page at 200 %
// on an ordinary screen is some 14 MB).
constexpr int kCacheMegabytes = 192;
// The fixed zoom steps of the combo, in percent; "+" and "-" move along them.
constexpr int kZoomSteps[] = {50, 75, 100, 150, 200};

// Turns one of the header's Latin-1 filter constants into the exact string offered to the dialog,
// so that save() can compare the returned filter with it.
QString Filter(const char *filter) { return QString::fromLatin1(filter); }

// The document's name as a file name: characters that no file system of
// ours accepts become "_".
QString SuggestedFileName(const QString &documentName)
{
    // Example: " Umsatz 3/24 " becomes "Umsatz 3_24.pdf". The ".pdf" is added even though the
    // dialog also offers CSV; save() swaps the extension if CSV is chosen.
    QString name = documentName.trimmed();
    for (QChar &ch : name)
        if (ch.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("Bericht");
    return name + QStringLiteral(".pdf");
}

// On Cancel it returns an empty path together with the first filter; save() reads an empty path as
// Cancel.
PreviewSaveChoice AskSaveFile(QWidget *owner, const QString &suggestedPath, const QStringList &filters)
{
    // Qt's own dialog, as everywhere in the program: German whatever the
    // desktop's language is.
    QFileDialog dialog(owner, QStringLiteral("Speichern unter"), suggestedPath, filters.join(QStringLiteral(";;")));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Preselects the first offered filter, which is PDF in the list save() passes.
    dialog.selectNameFilter(filters.value(0));
    FitFileDialogColumns(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {QString(), filters.value(0)};
    const QString path = dialog.selectedFiles().value(0);
    // Only an accepted, non-empty choice updates the folder that later file dialogs start from.
    if (!path.isEmpty())
        RememberFileDialogFolder(QFileInfo(path).absolutePath());
    return {path, dialog.selectedNameFilter()};
}

bool AnyPrinterInstalled()
{
    // True if the system lists any printer or names a default one. Either is enough, because the
    // print dialog can then offer something.
    return !QPrinterInfo::availablePrinters().isEmpty() || !QPrinterInfo::defaultPrinter().isNull();
}

// The printer is preset to A4 at high resolution, and page ranges are limited to 1..pageCount.
// Ownership passes to the caller, and print() reads the chosen range back from it. Returns nullptr
// on Cancel.
std::unique_ptr<QPrinter> AskPrinter(QWidget *owner, int pageCount)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    QPrintDialog dialog(printer.get(), owner);
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    dialog.setMinMax(1, pageCount);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                      | QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return printer;
}

// Marks the text items of the page that contain `text`. Multiplying with
// yellow leaves the black of the letters black.
void MarkMatches(QImage &image, const PreparedPage &page, const QString &text, double dotsPerMm)
{
    // Paints onto the image that refreshPage is about to show. Item rectangles are in millimetres
    // and dotsPerMm scales them to image pixels.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    for (const PreparedBand &band : page.bands)
        for (const PreparedItem &item : band.items)
            if (item.kind == ReportItemKind::Text && item.text.contains(text, Qt::CaseInsensitive))
                painter.fillRect(QRectF(item.rect.topLeft() * dotsPerMm, item.rect.size() * dotsPerMm),
                                 QColor(255, 225, 40));
}

// A sunken vertical line between groups of toolbar buttons.
QFrame *Separator(QWidget *owner)
{
    auto *line = new QFrame(owner);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// Any hook the caller left empty gets its real counterpart, so the rest of the class can call
// m_hooks members without checking them.
TReportPreview::TReportPreview(const PreparedDocument &document, QWidget *owner, ReportPreviewHooks hooks)
    : QDialog(owner), m_document(document), m_hooks(std::move(hooks)), m_cache(kCacheMegabytes)
{
    if (!m_hooks.chooseSaveFile)
        m_hooks.chooseSaveFile = AskSaveFile;
    if (!m_hooks.printerInstalled)
        m_hooks.printerInstalled = AnyPrinterInstalled;
    if (!m_hooks.choosePrinter)
        m_hooks.choosePrinter = AskPrinter;
    if (!m_hooks.openManual)
        m_hooks.openManual = OpenManual;

    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(m_document.name.isEmpty() ? QStringLiteral("Vorschau")
                                             : QStringLiteral("Vorschau – ") + m_document.name);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Must run before anything below, which uses m_pageNumber and the other widgets it creates.
    buildWindow();

    const QRect available = screen()->availableGeometry();
    // At most 960×1000 and at most nine tenths of the screen. Example: a 1366×768 work area gives
    // 960×691.
    resize(std::min(960, available.width() * 9 / 10), std::min(1000, available.height() * 9 / 10));

    // An empty document keeps m_current at -1, so updateControls sets the spin box range to 0..0
    // with value 0. At that minimum the spin box shows the dash instead of a number.
    if (m_document.isEmpty())
        m_pageNumber->setSpecialValueText(QStringLiteral("–"));
    else
        showPage(0);
    // showPage already calls this for a non-empty document; for an empty one this is the only
    // call, and it disables the controls.
    updateControls();
}

TReportPreview::~TReportPreview() = default;

QAction *TReportPreview::newAction(const QString &text, const QString &toolTip, const QKeySequence &key)
{
    auto *action = new QAction(text, this);
    // The tooltip names the shortcut in the platform's notation, for example "Drucken (Ctrl+P)";
    // an action without a key gets no parentheses.
    action->setToolTip(key.isEmpty() ? toolTip
                                     : toolTip + QStringLiteral(" (") + key.toString(QKeySequence::NativeText)
                                           + QLatin1Char(')'));
    action->setShortcut(key);
    return action;
}

QToolButton *TReportPreview::addButton(QAction *action, const char *objectName)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QLatin1String(objectName));
    button->setDefaultAction(action);
    // Buttons whose action has an icon (the four navigation buttons) show only the icon; the
    // others show their text.
    button->setToolButtonStyle(action->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    return button;
}

void TReportPreview::buildWindow()
{
    // Every handler runs guarded: no exception leaves a slot.
    const auto guarded = [this](void (TReportPreview::*handler)()) {
        // Wraps a member function such as refreshPage into a slot that calls it inside RunGuarded.
        return [this, handler] { RunGuarded(this, [this, handler] { (this->*handler)(); }); };
    };

    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("cbZoom"));
    m_zoom->setToolTip(QStringLiteral("Zoom"));
    // The item data tells the zoom modes apart: negative values are the two fitting modes,
    // positive ones a fixed percentage. pageDpi and zoomStep rely on this sign.
    m_zoom->addItem(QStringLiteral("Ganze Seite"), int(WholePage));
    m_zoom->addItem(QStringLiteral("Seitenbreite"), int(PageWidth));
    for (const int percent : kZoomSteps)
        m_zoom->addItem(QStringLiteral("%1 %").arg(percent), percent);
    // Choosing the same effective resolution again draws nothing, because refreshPage compares
    // against m_shown.
    connect(m_zoom, &QComboBox::currentIndexChanged, this, guarded(&TReportPreview::refreshPage));

    m_zoomOut = newAction(QStringLiteral("−"), QStringLiteral("Verkleinern"), QKeySequence::ZoomOut);
    m_zoomIn = newAction(QStringLiteral("+"), QStringLiteral("Vergrößern"), QKeySequence::ZoomIn);
    connect(m_zoomOut, &QAction::triggered, this, [this] { RunGuarded(this, [this] { zoomStep(-1); }); });
    connect(m_zoomIn, &QAction::triggered, this, [this] { RunGuarded(this, [this] { zoomStep(+1); }); });

    m_first = newAction(QStringLiteral("Erste Seite"), QStringLiteral("Erste Seite"),
                        QKeySequence(Qt::CTRL | Qt::Key_Home));
    m_prior = newAction(QStringLiteral("Vorige Seite"), QStringLiteral("Vorige Seite"), QKeySequence(Qt::Key_PageUp));
    m_next = newAction(QStringLiteral("Nächste Seite"), QStringLiteral("Nächste Seite"),
                       QKeySequence(Qt::Key_PageDown));
    m_last = newAction(QStringLiteral("Letzte Seite"), QStringLiteral("Letzte Seite"),
                       QKeySequence(Qt::CTRL | Qt::Key_End));
    m_first->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    m_prior->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    m_next->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    m_last->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    connect(m_first, &QAction::triggered, this, [this] { RunGuarded(this, [this] { showPage(0); }); });
    // showPage clamps, so stepping before the first or past the last page stays at the end even if
    // the action were triggered while disabled.
    connect(m_prior, &QAction::triggered, this, [this] { RunGuarded(this, [this] { showPage(m_current - 1); }); });
    connect(m_next, &QAction::triggered, this, [this] { RunGuarded(this, [this] { showPage(m_current + 1); }); });
    connect(m_last, &QAction::triggered, this,
            [this] { RunGuarded(this, [this] { showPage(int(m_document.pages.size()) - 1); }); });

    m_pageNumber = new QSpinBox(this);
    m_pageNumber->setObjectName(QStringLiteral("sePage"));
    m_pageNumber->setToolTip(QStringLiteral("Seitennummer"));
    // The page changes when the number is complete (Enter or leaving the
    // field), not at each digit on the way to "12".
    m_pageNumber->setKeyboardTracking(false);
    // updateControls sets the value with signals blocked, so showing a page does not call back
    // into showPage.
    connect(m_pageNumber, &QSpinBox::valueChanged, this,
            [this](int value) { RunGuarded(this, [this, value] { showPage(value - 1); }); });

    m_findText = new QLineEdit(this);
    m_findText->setObjectName(QStringLiteral("edFind"));
    m_findText->setPlaceholderText(QStringLiteral("Suchtext"));
    m_findText->setClearButtonEnabled(true);
    // Room for about sixteen characters before the field shrinks any further.
    m_findText->setMinimumWidth(m_findText->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 16);
    m_find = newAction(QStringLiteral("Suchen"), QStringLiteral("Nächste Fundstelle"), QKeySequence(Qt::Key_F3));
    connect(m_find, &QAction::triggered, this, guarded(&TReportPreview::findNext));
    connect(m_findText, &QLineEdit::returnPressed, this, guarded(&TReportPreview::findNext));
    // A mark for a text no longer in the field would mislead.
    connect(m_findText, &QLineEdit::textEdited, this, [this] {
        RunGuarded(this, [this] {
            m_highlight.clear();
            refreshPage();
        });
    });
    // An action on the dialog itself, with no button, so the standard Find shortcut works from
    // anywhere in the window and selects the field's text for overtyping.
    auto *focusFind = new QAction(this);
    focusFind->setShortcut(QKeySequence::Find);
    addAction(focusFind);
    connect(focusFind, &QAction::triggered, this, [this] {
        m_findText->setFocus(Qt::ShortcutFocusReason);
        m_findText->selectAll();
    });

    m_save = newAction(QStringLiteral("Speichern"), QStringLiteral("Als PDF- oder CSV-Datei speichern"),
                       QKeySequence::Save);
    m_print = newAction(QStringLiteral("Drucken"), QStringLiteral("Drucken"), QKeySequence::Print);
    QAction *help = newAction(QStringLiteral("Hilfe"), QStringLiteral("Handbuch öffnen"), QKeySequence::HelpContents);
    QAction *close = newAction(QStringLiteral("Schließen"), QStringLiteral("Vorschau schließen"), QKeySequence());
    connect(m_save, &QAction::triggered, this, guarded(&TReportPreview::save));
    connect(m_print, &QAction::triggered, this, guarded(&TReportPreview::print));
    connect(help, &QAction::triggered, this, guarded(&TReportPreview::openHelp));
    connect(close, &QAction::triggered, this, &QDialog::reject);

    // Tool buttons rather than push buttons: a dialog presses its default
    // push button on Enter, and Enter in the search field must only search.
    auto *bar = new QHBoxLayout;
    bar->setSpacing(4);
    bar->addWidget(m_zoom);
    bar->addWidget(addButton(m_zoomOut, "btnZoomOut"));
    bar->addWidget(addButton(m_zoomIn, "btnZoomIn"));
    bar->addWidget(Separator(this));
    bar->addWidget(addButton(m_first, "btnFirst"));
    bar->addWidget(addButton(m_prior, "btnPrior"));
    bar->addWidget(m_pageNumber);
    bar->addWidget(addButton(m_next, "btnNext"));
    bar->addWidget(addButton(m_last, "btnLast"));
    bar->addWidget(Separator(this));
    bar->addWidget(m_findText, 1);
    bar->addWidget(addButton(m_find, "btnFind"));
    bar->addWidget(Separator(this));
    bar->addWidget(addButton(m_save, "btnSave"));
    bar->addWidget(addButton(m_print, "btnPrint"));
    bar->addWidget(Separator(this));
    bar->addWidget(addButton(help, "btnHelp"));
    bar->addWidget(addButton(close, "btnClose"));

    // Has no parent here; setWidget below makes the scroll area its owner.
    m_pageView = new QLabel;
    m_pageView->setObjectName(QStringLiteral("lblPageView"));
    m_pageView->setAlignment(Qt::AlignCenter);
    m_pageView->setMargin(kPageMargin);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("saPages"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The label is stretched to at least the viewport's size, so AlignCenter centres a page that
    // is smaller than the window.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_pageView);
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    // The viewport's events are filtered for Ctrl+wheel zooming and for resizes that change the
    // fitted zooms.
    m_scroll->viewport()->installEventFilter(this);

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("sbStatus"));
    // Permanent on the right of the bar; showMessage texts appear on the left and do not cover it.
    m_pageLabel = new QLabel(m_status);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_status->addPermanentWidget(m_pageLabel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->setSpacing(6);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_status);
}

double TReportPreview::pageDpi() const
{
    // With no page there is nothing to fit, and callers get 0.
    if (m_current < 0)
        return 0;
    const int zoom = m_zoom->currentData().toInt();
    if (zoom > 0)
        return logicalDpiX() * zoom / 100.0;

    // Measured on the viewport without scroll bars, so that a scroll bar
    // coming or going does not change the zoom (and with it the scroll bar).
    // One pixel less than the room: the image rounds its size up.
    const QSizeF mm = m_document.pages[std::size_t(m_current)].size;
    // The page margin on both sides, plus one pixel.
    const QSize area = m_scroll->maximumViewportSize() - QSize(2 * kPageMargin + 1, 2 * kPageMargin + 1);
    if (zoom == PageWidth) {
        // The page is taller than wide: the vertical bar will be there.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll->verticalScrollBar());
        // A4 (210 mm wide) in 900 usable pixels with a 16-pixel bar: (900 − 16) × 25.4 / 210 ≈
        // 106.9 dpi.
        return std::max(kMinDpi, (area.width() - bar) * 25.4 / mm.width());
    }
    // Whole page uses the smaller of the two fits. Example: A4 in 900×700 pixels gives min(108.9,
    // 59.9), which is about 59.9 dpi, so the height decides. kMinDpi is the floor.
    return std::max(kMinDpi, std::min(area.width() * 25.4 / mm.width(), area.height() * 25.4 / mm.height()));
}

void TReportPreview::showPage(int page)
{
    if (m_document.isEmpty())
        return;
    // Example: with 5 pages, 7 becomes index 4 and -1 becomes index 0.
    m_current = std::clamp(page, 0, int(m_document.pages.size()) - 1);
    // A message about an earlier page or search no longer applies.
    m_status->clearMessage();
    updateControls();
    refreshPage();
}

void TReportPreview::updateControls()
{
    const int count = int(m_document.pages.size());
    const bool any = count > 0;
    m_first->setEnabled(any && m_current > 0);
    m_prior->setEnabled(any && m_current > 0);
    m_next->setEnabled(any && m_current < count - 1);
    m_last->setEnabled(any && m_current < count - 1);
    {
        // Blocked so that adjusting the range and value does not emit valueChanged and call
        // showPage again.
        const QSignalBlocker quiet(m_pageNumber);
        // Range 1..count, or 0..0 without pages, where the value 0 shows the special dash text.
        m_pageNumber->setRange(any ? 1 : 0, count);
        m_pageNumber->setValue(m_current + 1);
    }
    m_pageNumber->setEnabled(any);
    m_findText->setEnabled(any);
    m_find->setEnabled(any);
    m_save->setEnabled(any);
    m_print->setEnabled(any);
    m_pageLabel->setText(any ? QStringLiteral("Seite %1 von %2").arg(m_current + 1).arg(count)
                             : QStringLiteral("Keine Seiten"));
}

QImage TReportPreview::pageImage(int page, double dpi)
{
    // The cache holds one resolution at a time. Any zoom or screen-density change discards every
    // page, since images at the old resolution are useless.
    if (dpi != m_cacheDpi) {
        m_cache.clear();
        m_cacheDpi = dpi;
    }
    // Returning a QImage shares the pixel data until someone paints on it. MarkMatches therefore
    // works on a copy and leaves the cached image unmarked.
    if (const QImage *cached = m_cache.object(page))
        return *cached;
    const QImage image = RenderPageImage(m_document.pages[std::size_t(page)], dpi);
    // The cost is whole megabytes rounded up, so even a small page costs 1. Example: 14.2 MB costs
    // 15, so about a dozen such pages fit in the 192 MB limit.
    m_cache.insert(page, new QImage(image), int(image.sizeInBytes() / (1024 * 1024)) + 1);
    return image;
}

void TReportPreview::refreshPage()
{
    if (m_current < 0) {
        m_pageView->clear();
        m_shown = {};
        return;
    }
    const Shown shown{m_current, pageDpi(), m_highlight};
    // Scroll bars appearing, or resizes at a fixed zoom, leave page, resolution and mark
    // unchanged, so nothing is drawn again.
    if (shown == m_shown)
        return;
    m_shown = shown;

    // Drawn at the screen's own pixel density, so fonts stay sharp on a
    // high-resolution screen; the view measures it in logical pixels.
    const double ratio = devicePixelRatioF();
    // Example: 100 % at 96 dpi with a device pixel ratio of 2 renders at 192 dpi. Setting the same
    // ratio on the pixmap lets it display at the logical size.
    QImage image = pageImage(m_current, shown.dpi * ratio);
    if (!m_highlight.isEmpty())
        MarkMatches(image, m_document.pages[std::size_t(m_current)], m_highlight, shown.dpi * ratio / 25.4);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    m_pageView->setPixmap(pixmap);
}

void TReportPreview::zoomStep(int direction)
{
    const int zoom = m_zoom->currentData().toInt();
    // For the fitting zooms, the percentage is worked out from the resolution actually in use.
    // Example: whole page at 59.9 dpi on a 96-dpi screen is about 62.4 %, so "+" goes to 75 and
    // "−" to 50.
    const double percent = zoom > 0 || m_current < 0 ? std::max(zoom, 100) : pageDpi() * 100 / logicalDpiX();
    int target = 0;
    if (direction > 0) {
        const auto *step = std::find_if(std::begin(kZoomSteps), std::end(kZoomSteps),
                                        [percent](int p) { return p > percent + 0.5; });
        target = step == std::end(kZoomSteps) ? 0 : *step;
    } else {
        const auto step = std::find_if(std::rbegin(kZoomSteps), std::rend(kZoomSteps),
                                       [percent](int p) { return p < percent - 0.5; });
        target = step == std::rend(kZoomSteps) ? 0 : *step;
    }
    // Past the largest or smallest step the target stays 0, and the zoom does not change.
    if (target > 0)
        m_zoom->setCurrentIndex(m_zoom->findData(target));
}

void TReportPreview::findNext()
{
    const QString text = m_findText->text();
    if (text.isEmpty() || m_document.isEmpty())
        return;
    // Compared without case, so retyping "Summe" as "summe" still counts as asking again.
    const bool again = QString::compare(text, m_lastSearch, Qt::CaseInsensitive) == 0;
    m_lastSearch = text;
    const QList<int> pages = FindInDocument(m_document, text);
    if (pages.isEmpty()) {
        m_highlight.clear();
        refreshPage();
        m_status->showMessage(QStringLiteral("„%1“ nicht gefunden.").arg(text));
        return;
    }
    // A new text counts the page on display too; asking again moves on.
    const int from = again ? m_current + 1 : m_current;
    // The page list is in ascending page order. Example: matches on pages 1 and 4, with page 4 on
    // display: a new text stays on 4, while asking again starts at 5, finds nothing and wraps to
    // 1.
    const auto found = std::find_if(pages.begin(), pages.end(), [from](int page) { return page >= from; });
    const bool wrapped = found == pages.end();
    m_highlight = text;
    // showPage clears the status message, so the wrap notice has to be set after it. A changed
    // m_highlight makes refreshPage redraw even when the page stays the same.
    showPage(wrapped ? pages.first() : *found);
    if (wrapped)
        m_status->showMessage(QStringLiteral("Suche am Anfang fortgesetzt."));
}

void TReportPreview::save()
{
    if (m_document.isEmpty())
        return;
    const QString pdf = Filter(kPreviewPdfFilter);
    const QString csv = Filter(kPreviewCsvFilter);
    const PreviewSaveChoice choice = m_hooks.chooseSaveFile(
        this, QDir(SaveDialogStartFolder()).filePath(SuggestedFileName(m_document.name)), {pdf, csv});
    if (choice.path.isEmpty())
        return;

    // The chosen filter decides the format; a chooser that names none
    // leaves it to the file's extension.
    const bool asCsv = choice.filter == csv
        || (choice.filter != pdf && choice.path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive));
    const QString extension = asCsv ? QStringLiteral(".csv") : QStringLiteral(".pdf");
    QString path = choice.path;
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;

    // A file that cannot be written is the user's to fix (another folder, a
    // closed viewer); the preview stays open for the next try.
    try {
        if (asCsv)
            ExportCsv(m_document, path);
        else
            ExportPdf(m_document, path);
    } catch (const ReportError &error) {
        // Only ReportError is handled here; any other exception leaves save() and reaches the
        // RunGuarded wrapper around the handler.
        ShowMessageKind(QString::fromUtf8(error.what()), MessageKind::Error);
        return;
    }
    m_status->showMessage(QStringLiteral("Gespeichert: ") + QDir::toNativeSeparators(path));
}

void TReportPreview::print()
{
    if (m_document.isEmpty())
        return;
    // Checked before any dialog opens, so without a printer the user gets the message with its
    // alternatives instead of an empty print dialog.
    if (!m_hooks.printerInstalled()) {
        ShowMessageKind(QStringLiteral("Es ist kein Drucker eingerichtet.\n\nSo geht es weiter: einen Drucker "
                                       "einrichten (in den Druckereinstellungen des Systems) und dann noch einmal "
                                       "„Drucken“ wählen, oder den Bericht hier mit „Speichern“ als PDF-Datei "
                                       "speichern; sie lässt sich später drucken oder weitergeben."),
                        MessageKind::Info);
        return;
    }
    // The printer lives until print() returns, which covers all the painting.
    const std::unique_ptr<QPrinter> printer = m_hooks.choosePrinter(this, int(m_document.pages.size()));
    if (!printer)
        return;
    printer->setDocName(m_document.name);

    // PaintDocument takes 1-based page numbers and reads 0 as "from the first" or "to the last".
    int from = 0, to = 0; // all pages
    switch (printer->printRange()) {
    case QPrinter::PageRange:
        from = printer->fromPage();
        to = printer->toPage();
        break;
    case QPrinter::CurrentPage:
        // m_current counts from 0, but printer pages count from 1.
        from = to = m_current + 1;
        break;
    case QPrinter::AllPages:
    // Selection is not among the dialog options offered, so it is treated like all pages.
    case QPrinter::Selection:
        break;
    }
    try {
        PaintDocument(*printer, m_document, from, to);
    } catch (const ReportError &error) {
        ShowMessageKind(QString::fromUtf8(error.what()), MessageKind::Error);
        return;
    }
    m_status->showMessage(QStringLiteral("Zum Drucker gesendet."));
}

void TReportPreview::openHelp()
{
    // An empty programFolder falls back to ProgramFolder() at each call.
    m_hooks.openManual(m_hooks.programFolder.isEmpty() ? ProgramFolder() : m_hooks.programFolder);
}

bool TReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport()) {
        if (event->type() == QEvent::Wheel) {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                const int delta = wheel->angleDelta().y();
                if (delta != 0)
                    RunGuarded(this, [this, delta] { zoomStep(delta > 0 ? +1 : -1); });
                // Ctrl+wheel is always consumed, even for a purely horizontal turn with zero
                // vertical delta, so the scroll area never scrolls while Ctrl is held.
                return true;
            }
        } else if (event->type() == QEvent::Resize) {
            // The fitting zooms follow the window's size.
            RunGuarded(this, [this] { refreshPage(); });
        }
    }
    // Resizes are not consumed; the viewport still lays itself out after the refresh.
    return QDialog::eventFilter(watched, event);
}

void TReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only once the dialog is shown does the viewport have its final size, which the fitting zooms
    // in pageDpi depend on.
    RunGuarded(this, [this] { refreshPage(); });
}
