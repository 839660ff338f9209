// The local order of a Dataset's listed rows (setIndexFieldNames).
//
// What must stay true: rows are listed by the sort fields, each ascending or
// descending, with the order of FieldValues::compare (null first, numbers,
// texts, binary data); rows tied on them by their key fields ascending, rows
// not stored yet (no key) after the stored ones, then in the order they came.
// Sorting many rows compares prepared plain values (sortValues) and must give
// exactly that order. A single row that moved out of its place (placeRow) is
// moved back in one layout change, the current record staying current.
//
// The dataset's jobs, one file each: Dataset.cpp (set-up), DatasetOpen.cpp
// (opening and reading), DatasetFields.cpp (fields), DatasetCursor.cpp (rows,
// bookmarks and the cursor), DatasetOrder.cpp (the local order),
// DatasetMasterDetail.cpp (following a master), DatasetEditing.cpp (editing)
// and DatasetUpdates.cpp (cached updates); Dataset_p.h holds what they share.
// Dataset.h states the contract of the whole.

#include "core/data/Dataset.h"
#include "core/data/Dataset_p.h"

#include <QCollator>

#include <algorithm>
#include <map>
#include <numeric>

int Dataset::compareField(const SortKey &key, const Row *a, const Row *b) const
{
    const Field &f = *fields_[size_t(key.field)];
    const int c = FieldValues::compare(a->values[size_t(key.field)], b->values[size_t(key.field)], f.type(),
                                       f.type() == FieldType::Text ? &FieldValues::textCollator() : nullptr);
    return key.descending ? -c : c;
}

int Dataset::compareTies(const Row *a, const Row *b) const
{
    // Rows equal on the sort fields are listed by their key, ascending; rows
    // not yet stored (no key) after the stored ones, in the order they came.
    for (int k : keyIndexes_) {
        const QVariant &x = a->values[size_t(k)];
        const QVariant &y = b->values[size_t(k)];
        if (x.isNull() != y.isNull())
            return x.isNull() ? 1 : -1;
        const int c = FieldValues::compare(x, y, fields_[size_t(k)]->type());
        if (c != 0)
            return c;
    }
    return a->mark < b->mark ? -1 : (a->mark > b->mark ? 1 : 0);
}

bool Dataset::rowListedBefore(const Row *a, const Row *b) const
{
    for (const SortKey &key : sort_) {
        const int c = compareField(key, a, b);
        if (c != 0)
            return c < 0;
    }
    return compareTies(a, b) < 0;
}

namespace {

// A value reduced to what ordering needs, so that sorting many rows compares
// plain numbers: rank of the storage class (0 null, 1 number, 2 text, 3
// binary data, 4 null of a tie-breaking key), and the number itself or the
// position of the text among all texts of the column.
struct SortValue {
    quint8 rank = 0;
    bool isInt = false;
    union {
        qint64 i = 0;
        double d;
    };
};

int compareSortValues(const SortValue &a, const SortValue &b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1 && !(a.isInt && b.isInt)) {
        const double x = a.isInt ? double(a.i) : a.d;
        const double y = b.isInt ? double(b.i) : b.d;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
}

// The sort values of one column over the rows. Texts are ordered once per
// distinct text, in the order FieldValues::compare gives them.
template <typename RowT>
std::vector<SortValue> sortValues(const std::vector<RowT *> &rows, size_t column, FieldType type, bool nullsLast)
{
    std::vector<SortValue> values(rows.size());
    QHash<QString, int> textIndex;
    std::vector<QString> texts;
    std::vector<int> textOf(rows.size(), -1);
    // Each distinct text is ordered once: rows refer to it by its position.
    auto intern = [&](const QString &text) {
        const auto it = textIndex.constFind(text);
        if (it != textIndex.constEnd())
            return *it;
        const int at = int(texts.size());
        textIndex.insert(text, at);
        texts.push_back(text);
        return at;
    };
    std::map<QByteArray, int> blobIndex;
    bool isoDates = true; // every date text seen so far is "YYYY-MM-DD"
    for (size_t r = 0; r < rows.size(); ++r) {
        const QVariant &v = rows[r]->values[column];
        SortValue &sv = values[r];
        switch (v.typeId()) {
        case QMetaType::LongLong:
            sv.rank = 1;
            sv.isInt = true;
            sv.i = *static_cast<const qint64 *>(v.constData());
            break;
        case QMetaType::Double:
            sv.rank = 1;
            sv.d = *static_cast<const double *>(v.constData());
            break;
        case QMetaType::QString: {
            sv.rank = 2;
            const QString &text = *static_cast<const QString *>(v.constData());
            if (type == FieldType::Date && isoDates && text.size() == 10) {
                // The stored form "YYYY-MM-DD" orders as the number YYYYMMDD.
                qint64 number = 0;
                bool digits = text[4] == u'-' && text[7] == u'-';
                for (qsizetype c = 0; c < 10 && digits; ++c) {
                    if (c == 4 || c == 7)
                        continue;
                    const char16_t ch = text[c].unicode();
                    digits = ch >= u'0' && ch <= u'9';
                    number = number * 10 + (ch - u'0');
                }
                if (digits && QDate::isValid(int(number / 10000), int(number / 100 % 100), int(number % 100))) {
                    sv.i = number;
                    break;
                }
            }
            isoDates = false;
            textOf[r] = intern(text);
            break;
        }
        default: {
            const int rank = FieldValues::storageRank(v);
            if (rank == 0) {
                sv.rank = nullsLast ? 4 : 0;
            } else if (rank == 1) {
                sv.rank = 1;
                sv.d = v.toDouble();
            } else {
                sv.rank = 3;
                blobIndex.emplace(v.toByteArray(), 0);
            }
            break;
        }
        }
    }
    if (!blobIndex.empty()) {
        int n = 0;
        for (auto &entry : blobIndex)
            entry.second = n++;
        for (size_t r = 0; r < rows.size(); ++r)
            if (values[r].rank == 3)
                values[r].i = blobIndex[rows[r]->values[column].toByteArray()];
    }
    if (texts.empty())
        return values;
    if (type == FieldType::Date) {
        // Another form of date text came up: order all date texts alike.
        for (size_t r = 0; r < rows.size(); ++r) {
            if (values[r].rank != 2 || textOf[r] >= 0)
                continue;
            textOf[r] = intern(*static_cast<const QString *>(rows[r]->values[column].constData()));
        }
    }
    // Order the distinct texts, then give every row its text's position.
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    if (type == FieldType::Text && texts.size() > 64) {
        const QCollator &collator = FieldValues::textCollator();
        std::vector<QCollatorSortKey> keys;
        keys.reserve(texts.size());
        for (const QString &text : texts)
            keys.push_back(collator.sortKey(text));
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = keys[size_t(a)].compare(keys[size_t(b)]);
            return c != 0 ? c < 0 : QString::compare(texts[size_t(a)], texts[size_t(b)], Qt::CaseSensitive) < 0;
        });
    } else if (type == FieldType::Date) {
        // Dates by their value, before texts that are no date (as
        // FieldValues::compare orders them), each text read once.
        std::vector<std::pair<bool, qint64>> date(texts.size());
        for (size_t t = 0; t < texts.size(); ++t) {
            const QDateTime dt = FieldValues::toDateTime(QVariant(texts[t]));
            date[t] = {dt.isValid(), dt.isValid() ? dt.date().toJulianDay() * 86400000 + dt.time().msecsSinceStartOfDay() : 0};
        }
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const auto &x = date[size_t(a)];
            const auto &y = date[size_t(b)];
            if (x.first != y.first)
                return x.first;
            if (x.second != y.second)
                return x.second < y.second;
            return QString::compare(texts[size_t(a)], texts[size_t(b)], Qt::CaseSensitive) < 0;
        });
    } else {
        const QCollator *collator = type == FieldType::Text ? &FieldValues::textCollator() : nullptr;
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return FieldValues::compare(QVariant(texts[size_t(a)]), QVariant(texts[size_t(b)]), type, collator) < 0;
        });
    }
    std::vector<qint64> position(texts.size());
    for (size_t p = 0; p < order.size(); ++p)
        position[size_t(order[p])] = qint64(p);
    for (size_t r = 0; r < rows.size(); ++r)
        if (textOf[r] >= 0)
            values[r].i = position[size_t(textOf[r])];
    return values;
}

} // namespace

void Dataset::sortView()
{
    const size_t n = view_.size();
    // Often the SQL delivers the rows in the order wanted already.
    if (sort_.empty() || n < 2 || viewIsSorted())
        return;
    // One row's sort values lie side by side: the sort fields, then the key
    // fields that break ties (a sort by the key alone has no ties).
    std::vector<std::vector<SortValue>> columns;
    std::vector<int> sign;
    for (const SortKey &key : sort_) {
        columns.push_back(sortValues(view_, size_t(key.field), fields_[size_t(key.field)]->type(), false));
        sign.push_back(key.descending ? -1 : 1);
    }
    for (int k : keyIndexes_) {
        if (sort_.size() == 1 && sort_[0].field == k)
            continue;
        columns.push_back(sortValues(view_, size_t(k), fields_[size_t(k)]->type(), true));
        sign.push_back(1);
    }
    const size_t levels = columns.size();
    std::vector<SortValue> flat(n * levels);
    for (size_t l = 0; l < levels; ++l) {
        for (size_t r = 0; r < n; ++r)
            flat[r * levels + l] = columns[l][r];
        std::vector<SortValue>().swap(columns[l]);
    }
    std::vector<quint32> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const SortValue *x = &flat[a * levels];
        const SortValue *y = &flat[b * levels];
        for (size_t l = 0; l < levels; ++l) {
            const int c = compareSortValues(x[l], y[l]);
            if (c != 0)
                return c * sign[l] < 0;
        }
        return view_[a]->mark < view_[b]->mark;
    });
    std::vector<Row *> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = view_[order[i]];
    view_.swap(sorted);
}

bool Dataset::viewIsSorted() const
{
    for (size_t i = 1; i < view_.size(); ++i)
        if (!rowListedBefore(view_[i - 1], view_[i]))
            return false;
    return true;
}

void Dataset::placeRow(Row *row)
{
    if (sort_.empty())
        return;
    const int pos = rowIndex(row);
    if (pos < 0)
        return;
    const int n = int(view_.size());
    const bool afterPrevious = pos == 0 || rowListedBefore(view_[size_t(pos - 1)], row);
    const bool beforeNext = pos == n - 1 || rowListedBefore(row, view_[size_t(pos + 1)]);
    if (afterPrevious && beforeNext)
        return;
    RowChange change(*this);
    Q_EMIT layoutAboutToChange();
    const Row *current = currentRowPtr();
    view_.erase(view_.begin() + pos);
    const auto at = std::lower_bound(view_.begin(), view_.end(), row,
                                     [this](const Row *a, const Row *b) { return rowListedBefore(a, b); });
    view_.insert(at, row);
    if (current)
        cur_ = rowIndex(current);
    Q_EMIT layoutChanged();
}
