#pragma once
// What the implementation files of Dataset (Dataset*.cpp) share: the row, the
// entries of the change log, the guard of a change of the listed rows, what
// writing one change learnt, and three small helpers. Nothing outside the
// dataset layer includes it.
//
// What must stay true: a row lives as long as the dataset's rows or a log
// entry hold it (shared), so an undone insert or a pending delete keeps its
// row; a row's status says which log entry it has (Modified: an update,
// Inserted: an insert, Deleted: a delete); `original` holds the values before
// the first cached change, and `assigned` only exists for a new record.

#include "core/data/Dataset.h"
#include "core/data/Database.h"

#include <sqlite3.h>

#include <memory>
#include <utility>
#include <vector>

namespace dataset_detail {

// A list's statement whose first step prepared it again: the tables changed
// after it was prepared (kept statements live long), so the columns the list
// took from it before that step may be those from before. The read is done
// once more (ReadWithCurrentColumns); only a second change at that very
// moment reaches the user, as this message.
class StaleColumns : public DatabaseError {
public:
    StaleColumns()
        : DatabaseError(QStringLiteral("Der Aufbau der Datenbank wurde während des Lesens geändert. "
                                       "Bitte den Vorgang wiederholen."))
    {
    }
};

template <typename Read>
void ReadWithCurrentColumns(Read &&read)
{
    try {
        read();
    } catch (const StaleColumns &) {
        // The statement now has the columns as they are: read again.
        read();
    }
}

} // namespace dataset_detail

struct Dataset::Row : std::enable_shared_from_this<Dataset::Row> {
    enum Status : quint8 { Unchanged, Modified, Inserted, Deleted };
    Bookmark mark = 0;
    Status status = Unchanged;
    std::vector<QVariant> values;
    // The values before the first cached change (rows in Modified state).
    std::vector<QVariant> original;
    // Per field of a new record (Inserted): whether anyone gave it a value.
    // The INSERT writes only these, so the others take the table's DEFAULT.
    std::vector<bool> assigned;
};

struct Dataset::LogEntry {
    enum Kind { Insert, Update, Delete };
    Kind kind;
    RowPtr row;
    // A delete of a row with a pending update replaces that update: where the
    // update stood, so that taking the delete back restores it in its place.
    std::ptrdiff_t replacedUpdateAt = -1;
};

// Marks the listed rows as half changed, from the signal that announces a
// change to the one that reports it done. Followers (a grid) react to those
// signals; a change of the rows begun by one of them meanwhile would change
// the rows under the announcement and is refused before it touches anything.
class Dataset::RowChange {
public:
    explicit RowChange(Dataset &dataset) : dataset_(dataset)
    {
        if (dataset.changingRows_)
            throw DatabaseError(QStringLiteral("Die Datenmenge '%1' wird gerade geändert; sie kann nicht "
                                               "gleichzeitig ein zweites Mal geändert werden.")
                                    .arg(dataset.objectName()));
        dataset.changingRows_ = true;
    }
    ~RowChange() { dataset_.changingRows_ = false; }
    RowChange(const RowChange &) = delete;
    RowChange &operator=(const RowChange &) = delete;

private:
    Dataset &dataset_;
};

// What writing one change learnt: the key the database gave a new row, and
// the values its DEFAULTs gave the columns the insert left out.
struct Dataset::Written {
    RowPtr row;
    int keyField = -1;
    qint64 key = 0;
    std::vector<std::pair<int, QVariant>> readBack;
};

namespace dataset_detail {

inline QVariant readColumn(sqlite3_stmt *stmt, int i) { return Database::columnValue(stmt, i); }

inline QString quoted(const QString &identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

inline QStringList splitNames(const QString &names)
{
    QStringList result;
    const auto parts = QStringView(names).split(QLatin1Char(';'));
    for (QStringView part : parts) {
        const QStringView name = part.trimmed();
        if (!name.isEmpty())
            result.append(name.toString());
    }
    return result;
}

} // namespace dataset_detail
