/*
 * Shows an open Dataset's listed rows as the rows of a Qt table model, each column standing for
 * one field index kept in fieldOfColumn_. setDataset and setColumns rebuild that column map inside
 * a model reset. attach relays each Dataset signal to the matching begin/end call of
 * QAbstractTableModel, so views hear of inserts, removals, resets and re-orders in step with the
 * Dataset. data and headerData read values and names straight from the Dataset on each call,
 * formatted by column formats, titles and choice fields.
 */
#include "core/data/DatasetModel.h"

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent)
{
}

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent) : QAbstractTableModel(parent)
{
    setDataset(dataset);
}

void DatasetModel::setDataset(Dataset *dataset)
{
    // The old dataset's links are dropped before the pointer changes, so none of its signals
    // reaches the model afterwards; the whole swap sits in one model reset.
    beginResetModel();
    detach();
    dataset_ = dataset;
    attach();
    resolveColumns();
    endResetModel();
}

void DatasetModel::setColumns(const QStringList &fieldNames)
{
    beginResetModel();
    columns_ = fieldNames;
    resolveColumns();
    endResetModel();
}

void DatasetModel::setColumnTitles(const QStringList &titles)
{
    titles_ = titles;
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void DatasetModel::setColumnFormats(const QStringList &formats)
{
    formats_ = formats;
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void DatasetModel::detach()
{
    // Only the links this model made are undone, each by its own handle, leaving other links of
    // either object alone.
    for (const auto &connection : std::as_const(connections_))
        QObject::disconnect(connection);
    connections_.clear();
}

void DatasetModel::attach()
{
    Dataset *ds = dataset_;
    if (!ds)
        return;
    connections_ << connect(ds, &Dataset::aboutToReset, this, [this] {
        // A second aboutToReset before the matching reset starts no second model reset, so begin
        // and end stay paired.
        if (!resetting_) {
            resetting_ = true;
            beginResetModel();
        }
    });
    connections_ << connect(ds, &Dataset::reset, this, [this] {
        // The column map is looked up again on every reset, against the fields the dataset has
        // after it, even when no model reset was begun.
        resolveColumns();
        if (resetting_) {
            resetting_ = false;
            endResetModel();
        }
    });
    connections_ << connect(ds, &Dataset::layoutAboutToChange, this, &DatasetModel::onLayoutAboutToChange);
    connections_ << connect(ds, &Dataset::layoutChanged, this, &DatasetModel::onLayoutChanged);
    // The Dataset emits its about-to signal before changing its list and the done signal after, so
    // each pair maps one-to-one onto Qt's begin and end calls for a single row.
    connections_ << connect(ds, &Dataset::rowAboutToBeInserted, this,
                            [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connections_ << connect(ds, &Dataset::rowInserted, this, [this](int) { endInsertRows(); });
    connections_ << connect(ds, &Dataset::rowAboutToBeRemoved, this,
                            [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connections_ << connect(ds, &Dataset::rowRemoved, this, [this](int) { endRemoveRows(); });
    connections_ << connect(ds, &Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // The field map is emptied inside a reset, so a view sees no columns of a dataset that is
    // gone.
    connections_ << connect(ds, &QObject::destroyed, this, [this] {
        beginResetModel();
        detach();
        fieldOfColumn_.clear();
        endResetModel();
    });
}

void DatasetModel::resolveColumns()
{
    fieldOfColumn_.clear();
    Dataset *ds = dataset_;
    // An empty column list shows every field in dataset order; a named column whose field is
    // unknown gets -1, which data shows as empty and fieldNameAt answers with the name as given.
    if (columns_.isEmpty()) {
        if (ds)
            for (int i = 0; i < ds->fieldCount(); ++i)
                fieldOfColumn_.push_back(i);
        return;
    }
    for (const QString &name : std::as_const(columns_))
        fieldOfColumn_.push_back(ds ? ds->fieldIndex(name) : -1);
}

void DatasetModel::onLayoutAboutToChange()
{
    Q_EMIT layoutAboutToBeChanged();
    // Remember which row every persistent index (selection, current index)
    // stands on, to find it again after the dataset re-ordered its rows.
    persistentMarks_.clear();
    const QModelIndexList indexes = persistentIndexList();
    // Mark i belongs to persistent index i; onLayoutChanged pairs them again by that position.
    for (const QModelIndex &index : indexes)
        persistentMarks_.append(bookmarkAt(index.row()));
}

void DatasetModel::onLayoutChanged()
{
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        // A row whose bookmark is no longer listed (rowOf gives -1) gets an invalid index, so the
        // selection or current index on it is dropped.
        const int row = i < persistentMarks_.size() ? rowOf(persistentMarks_.at(i)) : -1;
        to.append(row >= 0 ? index(row, from.at(i).column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    persistentMarks_.clear();
    Q_EMIT layoutChanged();
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int DatasetModel::fieldIndexAt(int column) const
{
    // A column outside the map answers -1, the same as an unresolved name.
    return column >= 0 && size_t(column) < fieldOfColumn_.size() ? fieldOfColumn_[size_t(column)] : -1;
}

QString DatasetModel::fieldNameAt(int column) const
{
    const int field = fieldIndexAt(column);
    if (field >= 0 && dataset_ && field < dataset_->fieldCount())
        return dataset_->field(field).name();
    // With no matching field, the configured name of that column is shown, or an empty string past
    // its end.
    return column >= 0 && column < columns_.size() ? columns_.at(column) : QString();
}

Bookmark DatasetModel::bookmarkAt(int row) const
{
    return dataset_ ? dataset_->bookmarkAt(row) : 0;
}

int DatasetModel::rowOf(Bookmark bookmark) const
{
    return dataset_ ? dataset_->rowOf(bookmark) : -1;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !dataset_)
        return 0;
    return dataset_->recordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return int(fieldOfColumn_.size());
}

void DatasetModel::setChoiceFields(const QStringList &fieldNames)
{
    // An unchanged list skips the reset, which would otherwise clear every view's selection.
    if (fieldNames == choiceFields_)
        return;
    beginResetModel();
    choiceFields_ = fieldNames;
    endResetModel();
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !dataset_)
        return {};
    const int field = fieldIndexAt(index.column());
    if (field < 0 || field >= dataset_->fieldCount())
        return {};
    const Field &f = dataset_->field(field);
    switch (role) {
    case Qt::DisplayRole: {
        const QString columnFormat = index.column() < formats_.size() ? formats_.at(index.column()) : QString();
        // In a choice field, a value whose text trims to "-1" shows an empty cell; the field name
        // matches without regard to case. EditRole below still returns the stored -1.
        if (!choiceFields_.isEmpty() && choiceFields_.contains(f.name(), Qt::CaseInsensitive)
            && FieldValues::toText(dataset_->valueAt(index.row(), field), f.type()).trimmed()
                   == QLatin1String("-1"))
            return QString();
        // A non-empty column format takes precedence over the field's own display format.
        return FieldValues::displayText(dataset_->valueAt(index.row(), field), f.type(),
                                        columnFormat.isEmpty() ? f.displayFormat() : columnFormat);
    }
    case Qt::EditRole:
        return dataset_->valueAt(index.row(), field);
    case Qt::TextAlignmentRole:
        if (f.type() == FieldType::Integer || f.type() == FieldType::Float)
            return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // An empty title counts as none and falls through to the field name.
    if (section >= 0 && section < titles_.size() && !titles_.at(section).isEmpty())
        return titles_.at(section);
    return fieldNameAt(section);
}
