/*
 * Decides and applies the enabled state of a window's edit controls. UpdateEditButtons gathers the
 * inputs: record counts of the master, detail, farm and lookup lists, the editor grid row, the
 * field-grid selection and the field area. DecideEditButtons turns them into a decision, which
 * ApplyEditButtonDecision carries out on named controls and card pages, followed by any warning.
 * The Kartei functions run this for the record card and for each of its record pages. The
 * highlight functions colour the listed labels blue while a grid has several rows selected, and
 * use a caller-held flag so colours change only on a transition.
 */
#include "core/widgets/ButtonStates.h"

#include "core/widgets/Components.h"
#include "core/data/DataModule.h"
#include "core/data/Dataset.h"
#include "core/services/DllFunc.h"
#include "core/widgets/GridFrame.h"
#include "core/widgets/InputControls.h"
#include "core/widgets/KartFunc.h"
#include "core/services/Messages.h"

#include <QAbstractItemView>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPalette>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

namespace {

// An absent or inactive dataset counts as zero records, so callers may pass null for master or
// detail.
qint64 countOf(const Dataset *dataset) { return dataset && dataset->isActive() ? dataset->recordCount() : 0; }

// The record counts of the lookup lists the rules of the key count; a window
// the rules need one of must have it.
QHash<QString, qint64> lookupCounts(const QWidget *window, const QStringList &needed)
{
    QHash<QString, qint64> counts;
    for (const QString &name : needed) {
        const auto *dataset = FindChildCached<Dataset>(window, name);
        // A missing list throws MissingComponentError naming the window and the list, instead of
        // being counted as empty.
        if (!dataset)
            throw MissingComponentError(QStringLiteral("Dem Fenster %1 fehlt die Liste %2.")
                                            .arg(window->objectName(), name)
                                            .toStdString());
        counts.insert(name, countOf(dataset));
    }
    return counts;
}

TfrmDBG *frameNamed(const QWidget *window, const QString &name)
{
    return FindChildCached<TfrmDBG>(window, name);
}

// The tab widget that holds a page, if the page is one.
QTabWidget *tabWidgetOf(QWidget *page)
{
    // A tab page sits inside the tab widget's internal QStackedWidget, so the tab widget is the
    // page's grandparent; any other parent gives null.
    QWidget *stack = page->parentWidget();
    if (!qobject_cast<QStackedWidget *>(stack))
        return nullptr;
    return qobject_cast<QTabWidget *>(stack->parentWidget());
}

void setPageEnabled(QWidget *page, bool enabled)
{
    // Disabling only the widget would leave its tab clickable, so the tab is switched as well.
    page->setEnabled(enabled);
    if (QTabWidget *tabs = tabWidgetOf(page)) {
        const int index = tabs->indexOf(page);
        // indexOf gives -1 for a page that is not one of this widget's tabs.
        if (index >= 0)
            tabs->setTabEnabled(index, enabled);
    }
}


} // namespace

void ApplyEditButtonDecision(QWidget *window, const EditButtonDecision &decision)
{
    if (!window)
        return;
    // Each listed control is looked up by name and set as decided; pages change only when the
    // decision says it sets them.
    for (const ControlState &c : decision.controls)
        RequireNamed(window, c.name)->setEnabled(c.enabled);
    if (decision.setsPages)
        EnableKarteiPages(window, decision.pagesEnabled, decision.ownPage);
}

void UpdateEditButtons(QWidget *window, const QString &formKey, int mode, const Dataset *master,
                       const Dataset *detail)
{
    if (!window)
        return;
    EditButtonInput in;
    in.formKey = formKey;
    in.mode = mode;
    in.masterCount = countOf(master);
    in.detailCount = countOf(detail);
    // The editor grid: a data grid always stands on a data row, also on an
    // empty list, so only a grid that was moved off its rows counts as none.
    if (TfrmDBG *frame = FindChildCached<TfrmDBG>(window))
        in.editorRowValid = frame->CurrentGridRow() >= 1;
    // The farm count keeps its default when the data module or its farm query is absent.
    if (dmDidud && dmDidud->uqBetr)
        in.farmCount = countOf(dmDidud->uqBetr);
    in.lookupCounts = lookupCounts(window, EditButtonLookupLists(formKey));
    if (TfrmDBG *fields = frameNamed(window, QStringLiteral("frmKart")))
        in.fieldRowsSelected = fields->SelectedRowCount() >= 1;
    // recNo() > 0 makes sure the master stands on a record before SchlagHa is read; otherwise
    // fieldHasArea is left as it was.
    if (master && master->isActive() && master->recNo() > 0) {
        if (const Field *area = master->findField(QStringLiteral("SchlagHa")))
            in.fieldHasArea = area->asFixed4() > 0;
    }

    const EditButtonDecision decision = DecideEditButtons(in);
    ApplyEditButtonDecision(window, decision);
    // Only a decision that carries a warning shows a message.
    if (decision.warning)
        WarnIf(MessageText(*decision.warning), false, true);
}

void UpdateKarteiButtons(QWidget *card)
{
    if (!card)
        return;
    auto *fields = FindChildCached<Dataset>(card, QStringLiteral("uqSchlag"));
    // The card itself is judged under key Kartei, mode 0, with the uqSchlag list as master and no
    // detail list.
    UpdateEditButtons(card, QStringLiteral("Kartei"), 0, fields, nullptr);
    UpdateKarteiPanelButtons(card);
    // dbnGrid is enabled only while at most one row is selected; with 3 rows selected it is
    // disabled.
    if (TfrmDBG *grid = frameNamed(card, QStringLiteral("frmKart")))
        grid->dbnGrid->setEnabled(grid->SelectedRowCount() <= 1);
}

void UpdateKarteiPanelButtons(QWidget *card)
{
    if (!card)
        return;
    auto *fields = FindChildCached<Dataset>(card, QStringLiteral("uqSchlag"));
    // Each record page is judged under its own key, with uqSchlag as master and that page's record
    // list as detail.
    for (const RecordPageButtons &page : RecordCardPages())
        UpdateEditButtons(card, page.key, 0, fields, FindChildCached<Dataset>(card, page.records));
}

void EnableKarteiPages(QWidget *card, bool enabled, const QString &currentPage)
{
    if (!card)
        return;
    RequireNamed(card, QStringLiteral("pKartGrid"))->setEnabled(enabled);
    // The key's own page is never disabled, not even for a moment: a tab bar
    // whose current tab is disabled moves to another page.
    for (const QString &name : KarteiPageNames())
        setPageEnabled(RequireNamed(card, name), enabled || name == currentPage);
}

void HighlightListedLabels(QWidget *window, const QString &listKey, const QColor &colour)
{
    if (!window)
        return;
    const QString list = GetDefinition(listKey);
    for (QWidget *w : OwnedComponents(window)) {
        const QMetaObject *meta = w->metaObject();
        // Comparing metaObjects exactly accepts plain QLabel and RadioGroup instances only, not
        // their subclasses.
        if (meta != &QLabel::staticMetaObject && meta != &RadioGroup::staticMetaObject)
            continue;
        if (!NameOccursIn(w->objectName(), list))
            continue;
        QPalette palette = w->palette();
        // An invalid colour restores the window's own text colour, so passing QColor() undoes a
        // blue highlight.
        palette.setColor(QPalette::WindowText,
                         colour.isValid() ? colour : window->palette().color(QPalette::WindowText));
        w->setPalette(palette);
    }
}

void ToggleMultiSelectHighlight(QWidget *window, QAbstractItemView *grid, bool &flag,
                                const QString &text1, const QString &text2, const QString &listKey)
{
    // Nothing happens unless both texts are equal and the grid has a selection model.
    if (text1 != text2 || !grid || !grid->selectionModel())
        return;
    const qsizetype selected = grid->selectionModel()->selectedRows().size();
    // With flag false, selecting a second row turns the labels blue and sets the flag. Dropping
    // back to one row clears both the colour and the flag. Further changes within the same state
    // do nothing.
    if (!flag && selected > 1) {
        HighlightListedLabels(window, listKey, QColor(0, 0, 255));
        flag = true;
    } else if (flag && selected <= 1) {
        HighlightListedLabels(window, listKey, QColor());
        flag = false;
    }
}
