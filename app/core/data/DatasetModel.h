#pragma once
// A table model over a dataset for the grids. It holds no rows of its own:
// every cell is read from the dataset when the view asks, and the dataset's
// signals keep the view in step (rows added and removed, a new order, new
// values, a reopened result). Rows are the dataset's listed rows, columns
// its fields or the fields named by setColumns.

#include "core/data/Dataset.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QStringList>

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(QObject *parent = nullptr);
    explicit DatasetModel(Dataset *dataset, QObject *parent = nullptr);

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return dataset_; }

    // The fields shown, in this order (empty: every field of the dataset).
    // A name the dataset does not have gives an empty column.
    void setColumns(const QStringList &fieldNames);
    QStringList columns() const { return columns_; }
    // Column titles (empty or missing: the field name).
    void setColumnTitles(const QStringList &titles);
    // Display formats per column, e.g. "###,##0.00" (empty: the field's own).
    void setColumnFormats(const QStringList &formats);
    // Fields that hold a radio group's choice (its item index as text): the
    // stored "-1" of a question never answered shows blank.
    void setChoiceFields(const QStringList &fieldNames);

    // Field index shown in a column, -1 when none.
    int fieldIndexAt(int column) const;
    QString fieldNameAt(int column) const;
    Bookmark bookmarkAt(int row) const;
    int rowOf(Bookmark bookmark) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // DisplayRole: the grid text; EditRole: the stored value;
    // TextAlignmentRole: numbers to the right.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void attach();
    void detach();
    void resolveColumns();
    void onLayoutAboutToChange();
    void onLayoutChanged();

    QPointer<Dataset> dataset_;
    QStringList columns_;
    QStringList titles_;
    QStringList formats_;
    QStringList choiceFields_;
    std::vector<int> fieldOfColumn_;
    QList<QMetaObject::Connection> connections_;
    QList<Bookmark> persistentMarks_;
    bool resetting_ = false;
};
