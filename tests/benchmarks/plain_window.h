#pragma once
// The yardstick of the editing windows: the plainest Qt window that shows
// what an editing window shows, fed straight from sqlite3. A grid (a table
// view over the rows it read, RowsModel) gets every row of a statement, each combo box the items of
// its own statement, and the inputs (line edits, spin boxes) the values of
// the grid's first row, column after column; labels and buttons stand
// beside them. No models, no bindings, no definitions: what a program
// written for this one window alone would do. (Not a table widget: its item
// per cell makes the yardstick slower than a program needs to be.)
//
// A benchmark describes its window (PlainWindowLayout), makes it with
// OpenPlainWindow and shows it; showRow feeds the inputs from another row,
// as a move in the grid does.

#include <sqlite3.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QAbstractTableModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace plainwindow {

struct PlainWindowLayout {
    std::string gridSql;                // the rows of the grid
    std::vector<std::string> comboSqls; // one statement per combo box (first column: the item)
    int lineEdits = 0;
    int spinBoxes = 0;
    int labels = 0;
    int buttons = 0;
};

// All rows of `sql`, each column as text.
inline std::vector<QStringList> ReadRows(sqlite3 *db, const std::string &sql, QStringList *names = nullptr)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
    const int columns = sqlite3_column_count(stmt);
    if (names)
        for (int c = 0; c < columns; ++c)
            names->append(QString::fromUtf8(sqlite3_column_name(stmt, c)));
    std::vector<QStringList> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))));
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
}

// The rows a statement gave, shown as read: the plainest model of a grid.
class RowsModel : public QAbstractTableModel {
public:
    void setRows(std::vector<QStringList> rows, QStringList names)
    {
        beginResetModel();
        rows_ = std::move(rows);
        names_ = std::move(names);
        endResetModel();
    }
    const std::vector<QStringList> &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(names_.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return rows_[size_t(index.row())].value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return orientation == Qt::Horizontal ? QVariant(names_.value(section)) : QVariant(section + 1);
    }

private:
    std::vector<QStringList> rows_;
    QStringList names_;
};

class PlainWindow : public QWidget {
public:
    RowsModel rows;
    QTableView *grid = nullptr;
    std::vector<QLineEdit *> lineEdits;
    std::vector<QDoubleSpinBox *> spinBoxes;
    std::vector<QComboBox *> combos;

    // Feeds the inputs from row `row` of the grid.
    void showRow(int row)
    {
        if (row < 0 || row >= rows.rowCount())
            return;
        const QStringList &values = rows.rows()[size_t(row)];
        int c = 0;
        const auto next = [&] { return values.isEmpty() ? QString() : values[c++ % values.size()]; };
        for (QLineEdit *edit : lineEdits)
            edit->setText(next());
        for (QDoubleSpinBox *spin : spinBoxes)
            spin->setValue(next().toDouble());
        for (QComboBox *combo : combos)
            combo->setCurrentIndex(combo->findText(next()));
        grid->selectRow(row);
    }
};

inline std::unique_ptr<PlainWindow> OpenPlainWindow(sqlite3 *db, const PlainWindowLayout &shape)
{
    auto window = std::make_unique<PlainWindow>();
    auto *layout = new QVBoxLayout(window.get());
    auto *inputs = new QGridLayout;
    layout->addLayout(inputs);
    int place = 0;
    const auto add = [&](QWidget *widget) {
        inputs->addWidget(widget, place / 6, place % 6);
        ++place;
    };
    for (int i = 0; i < shape.labels; ++i)
        add(new QLabel(QStringLiteral("Feld %1").arg(i + 1)));
    for (int i = 0; i < shape.lineEdits; ++i) {
        window->lineEdits.push_back(new QLineEdit);
        add(window->lineEdits.back());
    }
    for (int i = 0; i < shape.spinBoxes; ++i) {
        auto *spin = new QDoubleSpinBox;
        spin->setRange(-1e10, 1e10);
        spin->setDecimals(2);
        window->spinBoxes.push_back(spin);
        add(spin);
    }
    for (const std::string &sql : shape.comboSqls) {
        auto *combo = new QComboBox;
        QStringList items;
        for (const QStringList &row : ReadRows(db, sql))
            items.append(row.value(0));
        combo->addItems(items);
        window->combos.push_back(combo);
        add(combo);
    }
    for (int i = 0; i < shape.buttons; ++i)
        add(new QPushButton(QStringLiteral("Knopf %1").arg(i + 1)));

    QStringList names;
    std::vector<QStringList> rows = ReadRows(db, shape.gridSql, &names);
    window->rows.setRows(std::move(rows), std::move(names));
    window->grid = new QTableView;
    window->grid->setModel(&window->rows);
    layout->addWidget(window->grid);
    window->showRow(0);
    return window;
}

} // namespace plainwindow
