#include "core/widgets/GridFrame.h"

#include "core/widgets/GuardedCall.h"
#include "core/widgets/Components.h"
#include "core/data/DBFunc.h"
#include "core/services/DefinitionSplitter.h"
#include "core/services/DllFunc.h"
#include "core/widgets/InterfaceFunc.h"
#include "core/services/Messages.h"
#include "core/services/Numbers.h"
#include "core/services/Texts.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <utility>

namespace {

Qt::Alignment alignmentOf(int code)
{
    switch (code) {
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

const QColor kTitleBackground(192, 220, 192);

// The grid's title row. It does not show the selection (no highlighted
// sections), so a change of the selection leaves it as it is; a plain header
// would repaint its whole width on every move in the list, as the selected
// row spans all columns.
class TitleHeader : public QHeaderView {
public:
    explicit TitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    QRegion visualRegionForSelection(const QItemSelection &selection) const override
    {
        if (!highlightSections())
            return {};
        return QHeaderView::visualRegionForSelection(selection);
    }
};

// The row header of a grid: a fixed width, a mark in the current record's
// section. The table asks a row header only for its width, so with a fixed
// one the hint needs no look at the sections.
class FixedRowHeader : public QHeaderView {
public:
    explicit FixedRowHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}

    QSize sizeHint() const override
    {
        if (minimumWidth() != maximumWidth())
            return QHeaderView::sizeHint();
        return QSize(maximumWidth(), defaultSectionSize());
    }
};

} // namespace

void InstallFixedRowHeader(QTableView *table, int width)
{
    const QHeaderView *formHeader = table->verticalHeader();
    auto *header = new FixedRowHeader(table);
    header->setSectionsClickable(formHeader->sectionsClickable());
    header->setHighlightSections(formHeader->highlightSections());
    header->setMinimumSectionSize(formHeader->minimumSectionSize());
    header->setDefaultSectionSize(formHeader->defaultSectionSize());
    header->setDefaultAlignment(formHeader->defaultAlignment());
    if (formHeader->isHidden())
        header->hide();
    table->setVerticalHeader(header);
    header->setFixedWidth(width);
    header->setSectionResizeMode(QHeaderView::Fixed);
}

// ------------------------------------------------------------ helpers

bool IsEmptyDateSentinel(const QString &text)
{
    return IsInCommaList(text, QStringLiteral("30.12.1899,01.01.1000"));
}

QColor GridTitleColour(const QString &text)
{
    static const QHash<QString, QColor> names{
        {QStringLiteral("clblack"), QColor(0, 0, 0)},
        {QStringLiteral("clmaroon"), QColor(128, 0, 0)},
        {QStringLiteral("clgreen"), QColor(0, 128, 0)},
        {QStringLiteral("clolive"), QColor(128, 128, 0)},
        {QStringLiteral("clnavy"), QColor(0, 0, 128)},
        {QStringLiteral("clpurple"), QColor(128, 0, 128)},
        {QStringLiteral("clteal"), QColor(0, 128, 128)},
        {QStringLiteral("clgray"), QColor(128, 128, 128)},
        {QStringLiteral("clgrey"), QColor(128, 128, 128)},
        {QStringLiteral("clsilver"), QColor(192, 192, 192)},
        {QStringLiteral("clred"), QColor(255, 0, 0)},
        {QStringLiteral("cllime"), QColor(0, 255, 0)},
        {QStringLiteral("clyellow"), QColor(255, 255, 0)},
        {QStringLiteral("clblue"), QColor(0, 0, 255)},
        {QStringLiteral("clfuchsia"), QColor(255, 0, 255)},
        {QStringLiteral("claqua"), QColor(0, 255, 255)},
        {QStringLiteral("clwhite"), QColor(255, 255, 255)},
        {QStringLiteral("clmoneygreen"), QColor(192, 220, 192)},
        {QStringLiteral("clskyblue"), QColor(166, 202, 240)},
        {QStringLiteral("clcream"), QColor(255, 251, 240)},
        {QStringLiteral("clmedgray"), QColor(160, 160, 164)},
    };
    const QString t = TrimBlanks(text);
    const auto it = names.constFind(t.toLower());
    if (it != names.constEnd())
        return *it;
    // A number is a colour value with red in the lowest byte.
    bool ok = false;
    qint64 value = 0;
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toLongLong(&ok, 16);
    else if (!t.isEmpty())
        value = t.toLongLong(&ok, 10);
    if (!ok || value < 0 || value > 0xFFFFFF)
        return {};
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// ------------------------------------------------------------ the model

GridColumnsModel::GridColumnsModel(QObject *parent)
    : QIdentityProxyModel(parent), m_source(new DatasetModel(this))
{
    setSourceModel(m_source);
    connect(this, &QAbstractItemModel::modelReset, this, [this] { markCurrentRow(true); });
    connect(this, &QAbstractItemModel::layoutChanged, this, [this] { markCurrentRow(); });
    connect(this, &QAbstractItemModel::rowsInserted, this, [this] { markCurrentRow(); });
    connect(this, &QAbstractItemModel::rowsRemoved, this, [this] { markCurrentRow(true); });
}

void GridColumnsModel::setDataset(Dataset *dataset)
{
    disconnect(m_currentConnection);
    m_source->setDataset(dataset);
    if (dataset)
        m_currentConnection = connect(dataset, &Dataset::currentChanged, this, [this] { markCurrentRow(); });
    markCurrentRow(true);
}

void GridColumnsModel::setColumns(const QList<GridColumn> &columns)
{
    m_columns = columns;
    QStringList fields, titles, formats;
    for (const GridColumn &c : columns) {
        fields << c.field;
        titles << c.title;
        formats << c.displayFormat;
    }
    // Titles and formats first: the column change resets the model, and the
    // view must find them in place when it does.
    m_source->setColumnTitles(titles);
    m_source->setColumnFormats(formats);
    m_source->setColumns(fields);
}

void GridColumnsModel::markCurrentRow(bool renew)
{
    const Dataset *ds = dataset();
    const int row = ds && ds->isActive() ? ds->currentRow() : -1;
    if (row == m_markedRow && !renew)
        return;
    const int previous = m_markedRow;
    m_markedRow = row;
    Q_EMIT markedRowChanged(previous, row);
}

QVariant GridColumnsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole) {
        const QVariant value = QIdentityProxyModel::data(index, role);
        if (IsEmptyDateSentinel(value.toString()))
            return QString();
        return value;
    }
    if (role == Qt::TextAlignmentRole && index.column() < m_columns.size())
        return QVariant(int(alignmentOf(m_columns.at(index.column()).alignment)));
    return QIdentityProxyModel::data(index, role);
}

QVariant GridColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section == m_markedRow ? QStringLiteral("\u25B6") : QString();
        if (role == Qt::TextAlignmentRole)
            return QVariant(int(Qt::AlignCenter));
        return {};
    }
    switch (role) {
    case Qt::TextAlignmentRole:
        return QVariant(int(Qt::AlignCenter));
    case Qt::BackgroundRole:
        return QBrush(kTitleBackground);
    case Qt::ForegroundRole:
        if (section >= 0 && section < m_columns.size() && m_columns.at(section).titleColour.isValid())
            return QBrush(m_columns.at(section).titleColour);
        return QBrush(Qt::black);
    default:
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
}

// ------------------------------------------------------------ view and cursor

DatasetViewLink::DatasetViewLink(QAbstractItemView *view, GridColumnsModel *model)
    : QObject(view), m_view(view), m_model(model)
{
    view->installEventFilter(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { RunGuarded(m_view, [&] { syncFromView(current); }); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { syncFromDataset(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { syncFromDataset(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { syncFromDataset(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { syncFromDataset(); });
    connect(model, &GridColumnsModel::markedRowChanged, this, [this](int previous, int row) {
        repaintRowHeader(previous);
        repaintRowHeader(row);
        syncFromDataset();
    });
}

void DatasetViewLink::repaintRowHeader(int row)
{
    const auto *table = qobject_cast<const QTableView *>(m_view);
    QHeaderView *header = table ? table->verticalHeader() : nullptr;
    if (!header || row < 0 || row >= header->count())
        return;
    header->viewport()->update(0, header->sectionViewportPosition(row), header->viewport()->width(),
                               header->sectionSize(row));
}

void DatasetViewLink::syncFromDataset()
{
    if (m_syncing)
        return;
    const Dataset *ds = m_model->dataset();
    const int row = ds && ds->isActive() ? ds->currentRow() : -1;
    if (row < 0 || m_model->columnCount() == 0 || row >= m_model->rowCount())
        return;
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid() && current.row() == row) {
        // The same record may stand elsewhere now (the rows were sorted
        // anew): it stays in sight, or a one-row view would show another.
        if (m_view->isVisible())
            m_view->scrollTo(current);
        return;
    }
    m_syncing = true;
    const QModelIndex target = m_model->index(row, current.isValid() ? current.column() : 0);
    // Moving the record is not selecting it: the selection stays the user's.
    m_view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    // A hidden view has no place to scroll to yet, and finding one lays out
    // all its rows (at start-up, before the window is even shown): it
    // scrolls once it is shown.
    if (m_view->isVisible())
        m_view->scrollTo(target);
    else
        m_scrollPending = true;
    m_syncing = false;
}

bool DatasetViewLink::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Show && m_scrollPending) {
        m_scrollPending = false;
        const QModelIndex current = m_view->currentIndex();
        if (current.isValid())
            m_view->scrollTo(current);
    }
    return QObject::eventFilter(watched, event);
}

void DatasetViewLink::syncFromView(const QModelIndex &current)
{
    if (m_syncing || !current.isValid())
        return;
    Dataset *ds = m_model->dataset();
    if (!ds || !ds->isActive() || ds->currentRow() == current.row())
        return;
    const int before = ds->currentRow();
    m_syncing = true;
    try {
        ds->setRecNo(current.row() + 1);
    } catch (...) {
        m_syncing = false;
        // The move failed (a detail could not be read): the record stays the
        // one the window shows, and the view's cursor goes back to it, so
        // that no later action takes the row that was only clicked.
        if (before >= 0 && ds->currentRow() != before) {
            try {
                // The lock that refused the move has been waited for.
                const LockWaitSkipped noSecondWait(ds->database());
                ds->setRecNo(before + 1);
            } catch (...) {
                // Its details cannot be read either; the error is told once.
            }
        }
        syncFromDataset();
        throw;
    }
    m_syncing = false;
}

// ------------------------------------------------------------ the frame

TfrmDBG::TfrmDBG(QWidget *owner)
    : QWidget(owner), m_model(new GridColumnsModel(this)), m_link(nullptr)
{
    setupUi(this);
    // The frame's inner controls are its own, not the window's inputs.
    MarkComponentOwner(this);
    QFont frameFont = font();
    frameFont.setPixelSize(13);
    setFont(frameFont);
    {
        // The title row in place of the table's own, with the settings the
        // form gave that one.
        const QHeaderView *formHeader = dbgGrid->horizontalHeader();
        auto *titleHeader = new TitleHeader(dbgGrid);
        titleHeader->setSectionsClickable(formHeader->sectionsClickable());
        titleHeader->setHighlightSections(formHeader->highlightSections());
        titleHeader->setMinimumSectionSize(formHeader->minimumSectionSize());
        titleHeader->setDefaultSectionSize(formHeader->defaultSectionSize());
        if (formHeader->isHidden())
            titleHeader->hide();
        dbgGrid->setHorizontalHeader(titleHeader);
    }
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(15);
    dbgGrid->horizontalHeader()->setFont(titleFont);

    dbgGrid->setModel(m_model);
    QHeaderView *header = dbgGrid->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    InstallFixedRowHeader(dbgGrid, 16);
    dbgGrid->setToolTip(MessageText(Msg::GridHint));

    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
        RunGuarded(dbgGrid, [&] { dbgGridTitleClick(logical); });
    });
    // A column the user sized keeps the width the user gave it.
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int) {
        if (!m_ownResize && logical >= 0 && logical < m_sizedByHand.size())
            m_sizedByHand[logical] = true;
    });
    // New texts may need wider columns: the rows in sight are measured
    // again. Rows scrolled into sight are measured as they come.
    const auto rowsChanged = [this] {
        m_fitEveryRowInSight = true;
        queueFitColumnsToTexts();
    };
    connect(m_model, &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(m_model, &QAbstractItemModel::dataChanged, this, rowsChanged);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, rowsChanged);
    connect(dbgGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { queueFitColumnsToTexts(); });
    m_link = new DatasetViewLink(dbgGrid, m_model);

    dbgGrid->viewport()->installEventFilter(this);
    dbgGrid->installEventFilter(this);
}

TfrmDBG *TfrmDBG::CreateFor(QWidget *owner, const QString &name, const GridFrameOptions &options)
{
    auto *frame = new TfrmDBG(owner);
    frame->setObjectName(name);
    frame->m_defaultDrawing = options.defaultDrawing;
    frame->m_importMarks = options.importMarks;
    LoadButtonIcons(frame, QStringLiteral("BTNGRID"));
    if (!options.topCaption.isEmpty())
        frame->lGrTop->setText(options.topCaption);
    else
        frame->pGrTop->hide();
    if (options.gridColour.isValid()) {
        QPalette palette = frame->dbgGrid->palette();
        palette.setColor(QPalette::Base, options.gridColour);
        frame->dbgGrid->setPalette(palette);
    }
    frame->setAutoFillColumns(options.fillColumns);
    frame->m_fixedCols = options.fixedCols;
    frame->meGrRec->setText(QStringLiteral("0/0"));
    frame->meGrSum->setVisible(options.sumShown);
    const QString sum = QStringLiteral("0,000000");
    frame->meGrSum->setText(sum.mid(std::max(0, options.sumTextStart - 1)));
    frame->pGrBot->setVisible(options.bottomBarShown);
    if (options.editable) {
        frame->dbgGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
        frame->dbgGrid->setEditTriggers(QAbstractItemView::DoubleClicked |
                                        QAbstractItemView::EditKeyPressed);
    }
    return frame;
}

void TfrmDBG::setAutoFillColumns(bool on)
{
    const bool stretched = m_autoFill || m_fillPending;
    m_autoFill = on;
    m_fillPending = false;
    if (on) {
        fillColumns();
        return;
    }
    // Filling switched off gives the columns back the widths of their list:
    // a stretch made (or waiting) for a grid that was not laid out yet would
    // otherwise stay, squeezing a list wider than its grid to a few pixels.
    if (stretched) {
        const QHeaderView *header = dbgGrid->horizontalHeader();
        for (int i = 0; i < m_widths.size() && i < header->count(); ++i)
            resizeColumn(i, m_widths.at(i));
    }
}

int TfrmDBG::CurrentGridRow() const
{
    const QModelIndex current = dbgGrid->currentIndex();
    return current.isValid() ? current.row() + 1 : 1;
}

int TfrmDBG::SelectedRowCount() const
{
    return int(dbgGrid->selectionModel()->selectedRows().size());
}

QList<Bookmark> TfrmDBG::SelectedBookmarks() const
{
    QModelIndexList rows = dbgGrid->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QList<Bookmark> marks;
    for (const QModelIndex &r : rows)
        marks << m_model->datasetModel()->bookmarkAt(r.row());
    return marks;
}

void TfrmDBG::ClearSelection() { dbgGrid->selectionModel()->clearSelection(); }

void TfrmDBG::DeselectBookmarks(const QList<Bookmark> &marks)
{
    for (const Bookmark mark : marks) {
        const int row = m_model->datasetModel()->rowOf(mark);
        if (row >= 0)
            dbgGrid->selectionModel()->select(m_model->index(row, 0),
                                              QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
}

void TfrmDBG::SelectBookmarks(const QList<Bookmark> &marks)
{
    QItemSelection selection;
    for (const Bookmark mark : marks) {
        const int row = m_model->datasetModel()->rowOf(mark);
        if (row >= 0)
            selection.select(m_model->index(row, 0), m_model->index(row, 0));
    }
    dbgGrid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmDBG::SelectCurrentRow()
{
    const Dataset *ds = dataset();
    const int row = ds && ds->isActive() ? ds->currentRow() : -1;
    if (row < 0 || m_model->columnCount() == 0) {
        ClearSelection();
        return;
    }
    dbgGrid->selectionModel()->select(m_model->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QList<GridColumnLayout> TfrmDBG::CurrentLayout() const
{
    QList<GridColumnLayout> layout;
    const QHeaderView *header = dbgGrid->horizontalHeader();
    const QList<GridColumn> &columns = m_model->columns();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || logical >= columns.size())
            continue;
        const GridColumn &c = columns.at(logical);
        layout.append({c.field, c.title, c.alignment, header->sectionSize(logical)});
    }
    return layout;
}

void TfrmDBG::UpdateRecordCounter()
{
    const Dataset *ds = dataset();
    const int current = ds && ds->isActive() ? ds->recNo() : 0;
    const int count = ds && ds->isActive() ? ds->recordCount() : 0;
    const QString text = QString::number(current) + QLatin1Char('/') + QString::number(count);
    if (meGrRec->text() != text)
        meGrRec->setText(text);
}

void TfrmDBG::dbgGridTitleClick(int column)
{
    const QList<GridColumn> &columns = m_model->columns();
    Dataset *ds = dataset();
    if (!ds || !ds->isActive() || column < 0 || column >= columns.size())
        return;
    // A column without a field (or with one the dataset lacks) has nothing
    // to sort by.
    if (columns.at(column).field.isEmpty() || !ds->findField(columns.at(column).field))
        return;
    ToggleSortOrder(*ds, m_sortTag, columns.at(column).field);
}

bool TfrmDBG::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dbgGrid) {
        switch (event->type()) {
        case QEvent::KeyPress:
            m_keysDown.insert(static_cast<QKeyEvent *>(event)->key());
            break;
        case QEvent::KeyRelease:
            // Only the release of a key the list saw pressed is the user's
            // key in the list.
            if (m_keysDown.remove(static_cast<QKeyEvent *>(event)->key()))
                Q_EMIT listKeyReleased();
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            // A key held while the list lost the focus is released elsewhere;
            // one whose press closed the window (Escape) moved nothing.
            m_keysDown.clear();
            break;
        default:
            break;
        }
    }
    if (watched == dbgGrid->viewport()) {
        if (event->type() == QEvent::Paint)
            UpdateRecordCounter();
        else if (event->type() == QEvent::Show && m_fitPending)
            fitColumnsToTexts(); // fills the columns too when it widens one
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Show)
            && (m_autoFill || m_fillPending))
            fillColumns();
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmDBG::resizeColumn(int column, int width)
{
    const bool wasOwn = std::exchange(m_ownResize, true);
    dbgGrid->horizontalHeader()->resizeSection(column, width);
    m_ownResize = wasOwn;
}

void TfrmDBG::applyColumns(const QList<GridColumn> &columns)
{
    QHeaderView *header = dbgGrid->horizontalHeader();
    m_model->setColumns(columns);
    // A new set of columns starts in its own order.
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->visualIndex(logical) != logical)
            header->moveSection(header->visualIndex(logical), logical);
    }
    m_widths.clear();
    for (const GridColumn &c : columns)
        m_widths.append(std::max(0, c.width));
    m_sizedByHand = QList<bool>(columns.size(), false);
    m_titleNeeds.clear();
    for (int i = 0; i < columns.size(); ++i)
        resizeColumn(i, m_widths.at(i));
    if (m_autoFill)
        fillColumns();
    m_fitEveryRowInSight = true;
    fitColumnsToTexts();
    m_link->syncFromDataset();
}

void TfrmDBG::queueFitColumnsToTexts()
{
    if (!m_fitToTexts)
        return;
    m_fitStale = true;
    if (m_fitQueued)
        return;
    m_fitQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fitQueued = false;
            // Measured meanwhile (the grid was shown): nothing new to see.
            if (m_fitStale)
                fitColumnsToTexts();
        },
        Qt::QueuedConnection);
}

// A column is as wide as its list says, or as its title and the widest text
// it has shown need, whichever is more; it never narrows while the window is
// open, so it does not jump when another field's records are shown. A text
// needs the width the item delegate asks for it (the text as the style lays
// it out and its margins) and the grid line. Only rows in sight are measured, each
// once while it stays in sight: a list of thousands of rows costs no more than
// a short one, and a step through the list measures the one row that comes
// into sight. A stored layout's widths are the user's and are not touched;
// neither is a column the user sized by hand.
void TfrmDBG::fitColumnsToTexts()
{
    if (!m_fitToTexts)
        return;
    // A hidden grid is measured when it is shown: a record card's eight
    // hidden lists change with every field.
    if (!dbgGrid->viewport()->isVisible()) {
        m_fitPending = true;
        return;
    }
    m_fitPending = false;
    m_fitStale = false;
    const bool everyRow = std::exchange(m_fitEveryRowInSight, false);
    QHeaderView *header = dbgGrid->horizontalHeader();
    const QHeaderView *rowHeader = dbgGrid->verticalHeader();
    const int columns = std::min(int(m_widths.size()), header->count());
    if (m_titleNeeds.size() != columns) {
        m_titleNeeds.clear();
        for (int i = 0; i < columns; ++i)
            m_titleNeeds.append(header->sectionSizeHint(i));
    }
    QList<int> needs = m_titleNeeds;
    const int rows = rowHeader->count();
    const int top = std::max(0, rowHeader->visualIndexAt(0));
    int bottom = rowHeader->visualIndexAt(dbgGrid->viewport()->height());
    if (bottom < 0)
        bottom = rows - 1;
    if (rows > 0) {
        // The width the item delegate gives a cell is the one it draws the
        // text in whole; the grid line comes on top.
        const int gridLine = dbgGrid->showGrid() ? 1 : 0;
        for (int visual = top; visual <= bottom; ++visual) {
            if (!everyRow && visual >= m_fittedTop && visual <= m_fittedBottom)
                continue; // in sight before and unchanged since
            const int row = rowHeader->logicalIndex(visual);
            if (row < 0 || rowHeader->isSectionHidden(row))
                continue;
            for (int i = 0; i < columns; ++i) {
                const QModelIndex index = m_model->index(row, i);
                if (!index.data(Qt::DisplayRole).toString().isEmpty())
                    needs[i] = std::max(needs[i], dbgGrid->sizeHintForIndex(index).width() + gridLine);
            }
        }
    }
    m_fittedTop = top;
    m_fittedBottom = bottom;
    bool wider = false;
    for (int i = 0; i < columns; ++i) {
        if (m_sizedByHand.at(i) || header->isSectionHidden(i) || needs.at(i) <= m_widths.at(i))
            continue;
        m_widths[i] = needs.at(i);
        wider = true;
        if (!m_autoFill)
            resizeColumn(i, needs.at(i));
    }
    if (wider && m_autoFill)
        fillColumns();
}

void TfrmDBG::fillColumns()
{
    const QList<GridColumn> &columns = m_model->columns();
    // A grid that was never laid out has no width of its own yet: it is
    // filled once it is shown, unless filling is switched off meanwhile.
    if (!dbgGrid->viewport()->isVisible()) {
        m_fillPending = true;
        return;
    }
    m_fillPending = false;
    const int available = dbgGrid->viewport()->width();
    if (columns.isEmpty() || available <= 0)
        return;
    const int count = std::min(int(columns.size()), int(m_widths.size()));
    int total = 0;
    for (int i = 0; i < count; ++i)
        total += m_widths.at(i);
    if (total <= 0)
        return;
    // The widths are what the texts need: a grid narrower than their sum
    // keeps them and scrolls, as squeezed columns would cut their texts off.
    if (available < total) {
        for (int i = 0; i < count; ++i)
            resizeColumn(i, m_widths.at(i));
        return;
    }
    // Stretch the widths in proportion; the last column takes the rest.
    int used = 0;
    for (int i = 0; i < count; ++i) {
        int width = int(qint64(m_widths.at(i)) * available / total);
        if (i == count - 1)
            width = std::max(0, available - used);
        resizeColumn(i, width);
        used += width;
    }
}

// ------------------------------------------------------------ setup and layout

void SetupGridColumns(TfrmDBG *frame, DataSource *dataSource, const QString &listKey, QWidget *parent,
                      bool withDelete)
{
    if (!frame)
        return;
    Dataset *dataset = dataSource ? dataSource->dataset() : nullptr;
    frame->m_dataSource = dataSource;
    if (parent) {
        frame->setParent(parent);
        if (!parent->layout()) {
            auto *layout = new QVBoxLayout(parent);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        parent->layout()->addWidget(frame);
        frame->show();
    }
    const QString text = GetDefinition(listKey);
    if (text != QLatin1String("void")) {
        QList<GridColumn> columns;
        for (const TFeldArr &row : SplitTable(text, 7)) {
            GridColumn c;
            c.alignment = int(StrToInt64Checked(row.value(0), 0));
            c.field = row.value(1);
            c.displayFormat = row.value(2);
            c.titleColour = GridTitleColour(row.value(3));
            c.title = row.value(4);
            c.width = int(StrToInt64Checked(row.value(5), 0));
            columns.append(c);
        }
        frame->m_listColumns = columns;
        frame->m_model->setDataset(dataset);
        // Until a stored layout says otherwise, the columns fit their texts.
        frame->m_fitToTexts = true;
        frame->applyColumns(columns);
    } else {
        frame->m_model->setDataset(dataset);
    }
    frame->dbnGrid->setDataset(dataset);
    QList<DbNavigator::Button> buttons{DbNavigator::First, DbNavigator::Prior, DbNavigator::Next,
                                       DbNavigator::Last};
    if (withDelete)
        buttons << DbNavigator::Delete << DbNavigator::Refresh;
    frame->dbnGrid->setVisibleButtons(buttons);
    frame->dbgGrid->viewport()->update();
}

void LoadGridLayout(TfrmDBG *frame, const QString &layoutKey, const QString &iniPath, bool fillFlag)
{
    if (!frame)
        return;
    const QString value = ReadGridLayout(iniPath, layoutKey);
    frame->setAutoFillColumns(fillFlag && value.isEmpty());
    if (!value.isEmpty()) {
        frame->m_fillPending = false; // the stored widths win
        frame->m_fitToTexts = false;
        frame->m_fitPending = false;
    }
    if (value.isEmpty()) {
        frame->dbgGrid->viewport()->update();
        return;
    }
    const QList<GridColumnLayout> stored = DecodeGridLayout(value);
    QList<GridColumn> columns = frame->m_model->columns();
    const QList<GridColumn> &list = frame->m_listColumns;
    // Segment i describes column i. The display format and title colour are
    // not stored: they follow the field to wherever the user moved it, and
    // stay with the position for a field the grid list does not name.
    // Columns beyond the stored segments keep what the grid list gave them.
    for (int i = 0; i < columns.size() && i < stored.size(); ++i) {
        GridColumn &c = columns[i];
        const GridColumnLayout &s = stored.at(i);
        c.field = s.field;
        c.title = s.title;
        c.alignment = s.alignment;
        c.width = s.width;
        for (const GridColumn &origin : list) {
            if (origin.field.compare(s.field, Qt::CaseInsensitive) == 0) {
                c.displayFormat = origin.displayFormat;
                c.titleColour = origin.titleColour;
                break;
            }
        }
    }
    frame->applyColumns(columns);
    frame->dbgGrid->viewport()->update();
}

void SaveGridLayout(TfrmDBG *frame, const QString &layoutKey, const QString &iniPath)
{
    SaveGridLayouts({{frame, layoutKey}}, iniPath);
}

void SaveGridLayouts(const QList<GridToSave> &grids, const QString &iniPath)
{
    if (iniPath.isEmpty())
        return;
    QList<GridLayoutEntry> layouts;
    for (const GridToSave &grid : grids) {
        if (grid.frame)
            layouts.append({grid.layoutKey, EncodeGridLayout(grid.frame->CurrentLayout())});
    }
    WriteGridLayouts(iniPath, layouts);
}
