#pragma once
// The grid frame: every list of the program is this frame, a read-only grid
// over a dataset with a navigator and a record counter under it.
//
// A window creates one frame per list with TfrmDBG::CreateFor, binds it with
// SetupGridColumns to a dataset and a grid column list of the definitions
// library (<X>GRID), and, for the lists that keep their layout, restores the
// user's column order, titles, alignment and widths with LoadGridLayout in its
// constructor and stores them with SaveGridLayout when it closes:
//
//     frame = TfrmDBG::CreateFor(this, "frmDg", {.gridColour = QColor(255, 251, 240)});
//     SetupGridColumns(frame, udsDg, "DGGRID", pDgGrid, true);
//     LoadGridLayout(frame, "Dg", PrgConf.ParaIniPath, true);
//     ...
//     SaveGridLayout(frame, "Dg", PrgConf.ParaIniPath);   // in the close handler
//
// A window with several such lists stores them together with SaveGridLayouts:
// one write of the parameter file, and one message if it fails.
//
// The window reaches the grid (dbgGrid, a QTableView) and the navigator
// (dbnGrid) directly to hook its own handlers and read the selected rows.

#include "ui_frmGrid.h"

#include "core/data/DataSource.h"
#include "core/data/Dataset.h"
#include "core/services/GridLayout.h"

#include "core/data/DatasetModel.h"

#include <QIdentityProxyModel>
#include <QAbstractItemView>
#include <QTableView>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

// One column of a grid: the field it shows and how.
struct GridColumn {
    QString field;
    QString title;
    int alignment = 0;       // 0 left, 1 right, 2 centre
    QString displayFormat;   // e.g. "0.00"; empty: the field's own text
    QColor titleColour;      // title font colour; invalid: the default
    int width = 64;
};

// The grid's model: the frame's columns (a DatasetModel over the dataset)
// with what the grid adds: the column's alignment, the empty-date sentinels
// shown blank, the title colours, and the current record marked in the row
// header.
//
// A move of the mark is told by markedRowChanged, not headerDataChanged:
// the latter makes a header throw away its size hint and the table lay
// itself out and repaint in full, which on a long list costs more than the
// move itself. The DatasetViewLink of each view repaints the two sections.
class GridColumnsModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit GridColumnsModel(QObject *parent = nullptr);

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_source->dataset(); }
    DatasetModel *datasetModel() const { return m_source; }
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }

    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    // The mark moved from row `previous` to row `row` (-1: none). After a
    // reset of the rows it is told even when the number stays, since the
    // same number may now stand for another record.
    void markedRowChanged(int previous, int row);

private:
    void markCurrentRow(bool renew = false);

    DatasetModel *m_source;
    QList<GridColumn> m_columns;
    QMetaObject::Connection m_currentConnection;
    int m_markedRow = -1;
};

// Keeps a view's current row and its dataset's current record together,
// both ways: moving in the view moves the record, moving the record (a
// navigator, the program) moves the view without selecting the row. A move in
// the view that the dataset cannot make (a detail that cannot be read) leaves
// both on the record they stood on, and passes the error on.
class DatasetViewLink : public QObject {
    Q_OBJECT
public:
    DatasetViewLink(QAbstractItemView *view, GridColumnsModel *model);

    void syncFromDataset();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncFromView(const QModelIndex &current);
    // Repaints the row header's section of `row`, where the mark appears or
    // goes.
    void repaintRowHeader(int row);

    QAbstractItemView *m_view;
    GridColumnsModel *m_model;
    bool m_syncing = false;
    // The view was hidden when its current row moved; it scrolls there once
    // it is shown.
    bool m_scrollPending = false;
};

// Gives `table` a row header of `width` pixels that keeps the section sizes
// and settings the form gave the table's own header. Such a header does not
// measure its sections' contents for a size hint: the width is fixed, and
// measuring each row's mark, again after every reset of the rows, costs a
// text layout per row.
void InstallFixedRowHeader(QTableView *table, int width);

// True for the texts that stand for an absent date ("30.12.1899",
// "01.01.1000"): such cells show blank.
bool IsEmptyDateSentinel(const QString &text);

// The colour of a grid list's title colour field: a colour name such as
// "clRed" or "clDefault", or a number ($BBGGRR, decimal); invalid (the
// default colour) when it cannot be read.
QColor GridTitleColour(const QString &text);

// How a window wants its grid frame, by name; the defaults are those of most
// lists.
struct GridFrameOptions {
    bool defaultDrawing = true;
    QString topCaption{};        // empty: no caption bar above the grid
    QColor gridColour{};         // the grid's background; invalid: the default
    bool fillColumns = true;   // columns stretched to the grid's width
    int fixedCols = 1;
    bool editable = false;     // cells can be edited (import lists)
    bool importMarks = false;
    bool sumShown = false;     // the sum box under the grid
    int sumTextStart = 0;      // where the sum's initial text "0,000000" starts (1-based)
    bool bottomBarShown = false;
};

class TfrmDBG : public QWidget, public Ui::TfrmDBG {
    Q_OBJECT
public:
    // The frame's layout with the program's format settings.
    explicit TfrmDBG(QWidget *owner = nullptr);

    // The frame as every window creates it (see the file comment).
    static TfrmDBG *CreateFor(QWidget *owner, const QString &name, const GridFrameOptions &options = {});

    GridColumnsModel *model() const { return m_model; }
    Dataset *dataset() const { return m_model->dataset(); }

    // Columns stretched to the grid's width while on.
    bool autoFillColumns() const { return m_autoFill; }
    void setAutoFillColumns(bool on);
    int fixedCols() const { return m_fixedCols; }
    bool defaultDrawing() const { return m_defaultDrawing; }
    bool importMarks() const { return m_importMarks; }

    // The grid's current row counted as a data grid counts it: row 0 is the
    // title row, the first data row is 1, and an empty list still stands on
    // row 1.
    int CurrentGridRow() const;
    // Selected rows of the grid, and their records' bookmarks in listed order.
    int SelectedRowCount() const;
    QList<Bookmark> SelectedBookmarks() const;
    void ClearSelection();
    // Takes the rows of these records out of the selection.
    void DeselectBookmarks(const QList<Bookmark> &marks);
    // Exactly the rows of these records are selected afterwards.
    void SelectBookmarks(const QList<Bookmark> &marks);
    // The highlighted row becomes the current record's row (and only it).
    void SelectCurrentRow();

    // The columns in display order with their current widths.
    QList<GridColumnLayout> CurrentLayout() const;

    // Sets meGrRec to "<current record>/<record count>". Runs whenever the
    // grid paints.
    void UpdateRecordCounter();

    // Sorts the dataset by the column's field, ascending and descending in
    // turn; a column without a field is ignored.
    void dbgGridTitleClick(int column);

Q_SIGNALS:
    // A key was pressed and released in the list: it may have moved. The
    // release of a key pressed elsewhere (the Return or Escape that closed a
    // message box, whose release reaches the list once the box is gone) is
    // no move and is not told.
    void listKeyReleased();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend void SetupGridColumns(TfrmDBG *, DataSource *, const QString &, QWidget *, bool);
    friend void LoadGridLayout(TfrmDBG *, const QString &, const QString &, bool);

    void applyColumns(const QList<GridColumn> &columns);
    void fillColumns();
    // Widens the columns to their titles and to the texts of the rows in
    // sight (see the definition).
    void fitColumnsToTexts();
    // The same once control is back in the event loop: the signals of a
    // dataset come one per row while a save or a load runs, and one per step
    // while the list scrolls.
    void queueFitColumnsToTexts();
    // A width set by the frame, not by the user's hand.
    void resizeColumn(int column, int width);

    GridColumnsModel *m_model;
    DatasetViewLink *m_link;
    QList<GridColumn> m_listColumns; // as the grid list set them up
    // Per column the width before stretching: the list's width, widened to
    // the texts the column has shown while no stored layout rules its widths.
    QList<int> m_widths;
    QList<bool> m_sizedByHand; // the user dragged the column: it keeps its width
    bool m_fitToTexts = false; // no stored layout: columns widen to their texts
    bool m_fitPending = false; // the grid was hidden when its rows changed
    bool m_fitQueued = false;  // a fit waits for the event loop
    bool m_fitStale = false;   // rows changed or scrolled since the columns were last fitted
    bool m_fitEveryRowInSight = false; // the rows changed: measure all in sight again
    QList<int> m_titleNeeds;   // per column the width its title needs
    int m_fittedTop = 0;       // rows in sight (visual indexes) when last fitted
    int m_fittedBottom = -1;
    bool m_ownResize = false;
    bool m_defaultDrawing = true;
    bool m_importMarks = false;
    bool m_autoFill = false;
    bool m_fillPending = false; // stretch the columns as soon as the grid is shown
    int m_fixedCols = 1;
    QPointer<DataSource> m_dataSource;
    int m_sortTag = 0; // the grid's sort state (ToggleSortOrder)
    QSet<int> m_keysDown; // keys whose press the list received and whose release is still to come
};

// Builds the frame's columns from the grid list `listKey` (rows
// alignment|field|format|title colour|title|width|), binds grid and navigator
// to the data source's dataset, and places the frame into `parent`, filling it. The list text
// "void" keeps the columns; a missing list leaves the grid without columns.
// The navigator has first/prior/next/last, and delete and refresh when
// `withDelete` is on.
void SetupGridColumns(TfrmDBG *frame, DataSource *dataSource, const QString &listKey, QWidget *parent,
                      bool withDelete);
// Restores the layout stored under `layoutKey` in the parameter file. Columns
// are stretched to the grid's width only when `fillFlag` is on and no layout
// is stored. Nothing is read when `iniPath` is empty.
// While no layout is stored, a column is as wide as its title and the widest
// text it has shown need, never narrower than its list's width; a stored
// layout keeps its own widths.
void LoadGridLayout(TfrmDBG *frame, const QString &layoutKey, const QString &iniPath, bool fillFlag);
// Stores the current layout (display order, titles, alignment, widths).
// Nothing is written when `iniPath` is empty. When the parameter file cannot be
// written it stays as it was and the user is told (kind F).
void SaveGridLayout(TfrmDBG *frame, const QString &layoutKey, const QString &iniPath);
// The same for the grids of one window, in one write of the parameter file and
// with at most one message; a window with several grids stores them so.
struct GridToSave {
    TfrmDBG *frame;
    QString layoutKey;
};
void SaveGridLayouts(const QList<GridToSave> &grids, const QString &iniPath);
