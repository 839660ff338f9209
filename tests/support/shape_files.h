#pragma once
// Shapefiles and dBase tables the tests write themselves, with shapelib (the
// includer links shapelib; didudcore brings it). Coordinates are metres.
//
//     WriteShapes(dir + "/teilschlaege.shp", {
//         {{Rectangle(0, 0, 200, 200), Reversed(Rectangle(50, 50, 100, 100))}}, // with a hole
//         {},                                                                 // a null shape
//     });
//     WriteTable(dir + "/teilschlaege.dbf",
//                {{"SCHLAGNR", FTInteger, 10}, {"TS_ID", FTInteger, 18}},
//                {{"12", "7"}, {"12", ""}});

#include <QFile>
#include <QString>

#include <shapefil.h>

#include <string>
#include <vector>

struct ShapePoint {
    double x = 0;
    double y = 0;
};

// A ring as its vertices; the writer closes it when the last vertex differs
// from the first.
using ShapeRing = std::vector<ShapePoint>;

// One shape as its rings (parts), in the order written; no rings: a null shape.
struct TestShape {
    std::vector<ShapeRing> rings;
};

// The rectangle with its lower left corner at (x, y), running clockwise: the
// orientation of an outer ring in a shapefile.
inline ShapeRing Rectangle(double x, double y, double width, double height)
{
    return {{x, y}, {x, y + height}, {x + width, y + height}, {x + width, y}};
}

// The ring running the other way: counter-clockwise, the orientation of a hole.
inline ShapeRing Reversed(ShapeRing ring)
{
    return ShapeRing(ring.rbegin(), ring.rend());
}

// Writes `shpPath` with its ".shx": shape i of the file is shapes[i], of the
// type `shapeType` (SHPT_POLYGON, SHPT_ARC, ...). False when shapelib refuses.
inline bool WriteShapes(const QString &shpPath, const std::vector<TestShape> &shapes,
                        int shapeType = SHPT_POLYGON)
{
    SHPHandle file = SHPCreate(QFile::encodeName(shpPath).constData(), shapeType);
    if (!file)
        return false;
    bool ok = true;
    for (const TestShape &shape : shapes) {
        SHPObject *object = nullptr;
        if (shape.rings.empty()) {
            object = SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr);
        } else {
            std::vector<int> starts;
            std::vector<double> xs;
            std::vector<double> ys;
            for (const ShapeRing &ring : shape.rings) {
                starts.push_back(static_cast<int>(xs.size()));
                for (const ShapePoint &point : ring) {
                    xs.push_back(point.x);
                    ys.push_back(point.y);
                }
                if (!ring.empty() && (ring.front().x != ring.back().x || ring.front().y != ring.back().y)) {
                    xs.push_back(ring.front().x);
                    ys.push_back(ring.front().y);
                }
            }
            object = SHPCreateObject(shapeType, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                                     static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr, nullptr);
        }
        ok = ok && object && SHPWriteObject(file, -1, object) >= 0;
        if (object)
            SHPDestroyObject(object);
    }
    SHPClose(file);
    return ok;
}

struct TableColumn {
    std::string name;       // at most ten characters
    DBFFieldType type;      // FTString, FTInteger, FTDouble
    int width;
    int decimals = 0;
};

// Writes the dBase table `dbfPath`: one record per row, one text per column.
// An empty text writes dBase's empty value (blanks in a text column, "*" all
// over in a number column); any other text is written as it is, left-aligned
// and padded with blanks: "  " a blank cell, "12a" in a number column too.
// A row shorter than the columns leaves the rest empty.
inline bool WriteTable(const QString &dbfPath, const std::vector<TableColumn> &columns,
                       const std::vector<std::vector<std::string>> &rows)
{
    DBFHandle table = DBFCreate(QFile::encodeName(dbfPath).constData());
    if (!table)
        return false;
    bool ok = true;
    for (const TableColumn &column : columns)
        ok = ok && DBFAddField(table, column.name.c_str(), column.type, column.width, column.decimals) >= 0;
    for (int record = 0; ok && record < static_cast<int>(rows.size()); ++record) {
        for (int field = 0; ok && field < static_cast<int>(columns.size()); ++field) {
            const std::string &cell = field < static_cast<int>(rows[record].size()) ? rows[record][field] : "";
            ok = cell.empty() ? DBFWriteNULLAttribute(table, record, field) != 0
                              : DBFWriteAttributeDirectly(table, record, field, const_cast<char *>(cell.c_str())) != 0;
        }
    }
    DBFClose(table);
    return ok;
}
