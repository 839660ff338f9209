// The areas of the fields' and sub-fields' geometries in the export: the
// shapefiles with their dBase tables, read with shapelib, read-only ("rb").
//
// The files come from outside the program and may be damaged: every failure
// to open or read them gives no area (or no record), never a crash.
#include "exchange/core/AndiExchange.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <shapefil.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>

namespace {

// shapelib reports its failures on the standard error stream; here a failure
// is an answer (no area), so its words are dropped.
void IgnoreShapelibMessage(const char *) {}

SAHooks QuietHooks()
{
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = IgnoreShapelibMessage;
    return hooks;
}

class ShapeFile {
public:
    explicit ShapeFile(const QString &path)
    {
        SAHooks hooks = QuietHooks();
        handle_ = SHPOpenLL(QFile::encodeName(path).constData(), "rb", &hooks);
    }
    ~ShapeFile()
    {
        if (handle_)
            SHPClose(handle_);
    }
    ShapeFile(const ShapeFile &) = delete;
    ShapeFile &operator=(const ShapeFile &) = delete;
    SHPHandle get() const { return handle_; }

private:
    SHPHandle handle_ = nullptr;
};

class ShapeObject {
public:
    ShapeObject(SHPHandle file, int index) : object_(SHPReadObject(file, index)) {}
    ~ShapeObject()
    {
        if (object_)
            SHPDestroyObject(object_);
    }
    ShapeObject(const ShapeObject &) = delete;
    ShapeObject &operator=(const ShapeObject &) = delete;
    const SHPObject *get() const { return object_; }

private:
    SHPObject *object_;
};

class DbfTable {
public:
    explicit DbfTable(const QString &path)
    {
        SAHooks hooks = QuietHooks();
        handle_ = DBFOpenLL(QFile::encodeName(path).constData(), "rb", &hooks);
    }
    ~DbfTable()
    {
        if (handle_)
            DBFClose(handle_);
    }
    DbfTable(const DbfTable &) = delete;
    DbfTable &operator=(const DbfTable &) = delete;
    DBFHandle get() const { return handle_; }

private:
    DBFHandle handle_ = nullptr;
};

bool IsAreaType(int shapeType)
{
    return shapeType == SHPT_POLYGON || shapeType == SHPT_POLYGONZ || shapeType == SHPT_POLYGONM;
}

// Twice the signed area of the ring of vertices [first, end), positive when it
// runs counter-clockwise; an open ring counts as closed. The coordinates are
// taken relative to the ring's first vertex: projected coordinates are large
// (hundreds of kilometres), and their products would lose the square metres
// that the truncation to whole square metres keeps.
double TwiceSignedRingArea(const double *x, const double *y, int first, int end)
{
    if (end - first < 3)
        return 0.0;
    const double x0 = x[first];
    const double y0 = y[first];
    double sum = 0.0;
    for (int i = first; i < end; ++i) {
        const int next = i + 1 < end ? i + 1 : first;
        sum += (x[i] - x0) * (y[next] - y0) - (x[next] - x0) * (y[i] - y0);
    }
    return sum;
}

std::optional<double> PolygonArea(const SHPObject &shape)
{
    if (!IsAreaType(shape.nSHPType) || shape.nParts < 1 || shape.nVertices < 1 || !shape.panPartStart
        || !shape.padfX || !shape.padfY)
        return std::nullopt;
    // Outer rings run clockwise and count positive, holes run counter-clockwise
    // and subtract. A file whose outer ring runs the other way would give a
    // negative sum; its absolute value is the area all the same.
    double twiceSum = 0.0;
    for (int part = 0; part < shape.nParts; ++part) {
        const int first = shape.panPartStart[part];
        const int end = part + 1 < shape.nParts ? shape.panPartStart[part + 1] : shape.nVertices;
        if (first < 0 || end < first || end > shape.nVertices)
            return std::nullopt;
        twiceSum -= TwiceSignedRingArea(shape.padfX, shape.padfY, first, end);
    }
    const double area = std::fabs(twiceSum) / 2.0;
    if (!std::isfinite(area))
        return std::nullopt;
    return area;
}

// The whole number a key cell holds, or nothing for any other text.
std::optional<qint64> CellKey(const char *cell)
{
    QByteArray text(cell);
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && static_cast<unsigned char>(text.at(begin)) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text.at(end - 1)) <= 32)
        --end;
    if (begin == end)
        return 0;
    const char *first = text.constData() + begin;
    const char *last = text.constData() + end;
    // from_chars takes "-" but not "+".
    if (*first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    qint64 value = 0;
    const auto [rest, error] = std::from_chars(first, last, value);
    if (error != std::errc())
        return std::nullopt;
    // A numeric column with decimals writes a whole number as "12.00".
    const char *p = rest;
    if (p != last && *p == '.') {
        ++p;
        while (p != last && *p == '0')
            ++p;
    }
    if (p != last)
        return std::nullopt;
    return value;
}

} // namespace

namespace {

std::optional<double> AreaOf(SHPHandle file, int index)
{
    int count = 0;
    int type = SHPT_NULL;
    double minBound[4] = {};
    double maxBound[4] = {};
    SHPGetInfo(file, &count, &type, minBound, maxBound);
    if (index < 0 || index >= count)
        return std::nullopt;
    const ShapeObject shape(file, index);
    if (!shape.get())
        return std::nullopt;
    return PolygonArea(*shape.get());
}

} // namespace

std::optional<double> ShapeArea(const QString &shpPath, int index)
{
    const ShapeFile file(shpPath);
    if (!file.get())
        return std::nullopt;
    return AreaOf(file.get(), index);
}

int FindDbfRecord(const QString &dbfPath, int column, qint64 key)
{
    const DbfTable table(dbfPath);
    if (!table.get() || column < 0 || column >= DBFGetFieldCount(table.get()))
        return -1;
    const int count = DBFGetRecordCount(table.get());
    for (int record = 0; record < count; ++record) {
        // dBase writes an empty number as "*" all over; it reads as 0 as well.
        const bool empty = DBFIsAttributeNULL(table.get(), record, column);
        // The text lives in the table's buffer until the next read.
        const char *cell = DBFReadStringAttribute(table.get(), record, column);
        // A record that cannot be read ends the search: the rest of the file
        // is as unreadable.
        if (!cell)
            return -1;
        if ((empty ? std::optional<qint64>(0) : CellKey(cell)) == key)
            return record;
    }
    return -1;
}

qint64 SquareMetresToHectareFixed(double squareMetres)
{
    // Four decimals of a hectare are whole square metres: the fixed-point
    // count of ten-thousandths equals the truncated square metres.
    if (std::isnan(squareMetres))
        return 0;
    const double whole = std::trunc(squareMetres);
    // 2^63 is exactly representable; every double below it converts safely.
    constexpr double limit = 9223372036854775808.0;
    if (whole >= limit)
        return std::numeric_limits<qint64>::max();
    if (whole < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(whole);
}

struct GeometryTable::Impl {
    explicit Impl(const QString &path) : table(path), shapes(path) {}
    DbfTable table;
    ShapeFile shapes;
    // Per key column: the first record of each key; a column whose reading
    // broke off keeps what it read before, as the one-by-one search does.
    std::map<int, QHash<qint64, int>> indexes;
};

GeometryTable::GeometryTable(const QString &dbfPath) : d(std::make_unique<Impl>(dbfPath)) {}

GeometryTable::~GeometryTable() = default;

int GeometryTable::findRecord(int column, qint64 key)
{
    DBFHandle table = d->table.get();
    if (!table || column < 0 || column >= DBFGetFieldCount(table))
        return -1;
    auto found = d->indexes.find(column);
    if (found == d->indexes.end()) {
        QHash<qint64, int> index;
        const int count = DBFGetRecordCount(table);
        for (int record = 0; record < count; ++record) {
            const bool empty = DBFIsAttributeNULL(table, record, column);
            const char *cell = DBFReadStringAttribute(table, record, column);
            if (!cell)
                break;
            if (const std::optional<qint64> cellKey = empty ? std::optional<qint64>(0) : CellKey(cell))
                index.insert(*cellKey, index.value(*cellKey, record));
        }
        found = d->indexes.emplace(column, std::move(index)).first;
    }
    return found->second.value(key, -1);
}

std::optional<double> GeometryTable::area(int index)
{
    if (!d->shapes.get())
        return std::nullopt;
    return AreaOf(d->shapes.get(), index);
}
