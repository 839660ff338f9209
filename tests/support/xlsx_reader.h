#pragma once
// Workbooks (.xlsx) read back cell by cell, so that the tests can check what
// the program wrote: values, formulas, the look of each cell, merges, row
// heights and column widths, sheet protection, page setup, pictures and
// defined names. Header only, with libzip and pugixml (the includer links
// both; didudcore brings them).
//
//     const XlsxBook book = ReadXlsx(path);
//     ASSERT_TRUE(book.ok) << book.error.toStdString();
//     const XlsxSheet *sheet = book.sheet("2024");
//     EXPECT_EQ(sheet->cellText("A1"), "Schlagkartei");
//     EXPECT_TRUE(sheet->cells.value("A1").style.bold);
//     EXPECT_EQ(book.definedNames.value("_xlnm.Print_Titles|2024"), "'2024'!$1:$3");
//
// Every part is found through the package's relationships, never by a fixed
// file name or id: writers differ in how they name the parts and number the
// relationships ("rId1" is the first sheet for one writer, the styles for
// another), and a workbook saved again by an office program must read the
// same as the file it was made from.
// Element names are matched without their namespace prefix for the same
// reason.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <pugixml.hpp>
#include <zip.h>

#include <cstring>
#include <optional>

struct XlsxStyle {
    QString fontName;
    double fontSize = 0;    // points
    bool bold = false;
    QString fontColor;      // ARGB as stored ("FFFF0000"); empty for a theme or automatic colour
    QString fill;           // solid fill as 6 upper-case hex digits ("FFFF00"); empty when none;
                            // "theme:N" or "indexed:N" for a solid fill without an RGB colour
    bool borderTop = false; // a border of any line style on that side
    bool borderBottom = false;
    bool borderLeft = false;
    bool borderRight = false;
    QString hAlign;         // "center", "right", ...; empty for the default
    QString vAlign;         // "top", "center", ...; empty for the default (bottom)
    bool wrap = false;
    QString numFmt = QStringLiteral("General"); // the format code; empty for an unknown built-in id
    bool locked = true;     // a cell is locked unless its format says locked="0"
};

struct XlsxCell {
    // A formula cell keeps its cached result in text (and number when the
    // result is a number); Error is an error value such as "#DIV/0!" in text.
    enum Kind { Blank, Text, Number, Formula, Boolean, Error };
    Kind kind = Blank;
    QString text;    // the text; a number as stored ("1.5"); "TRUE"/"FALSE" for a boolean
    double number = 0;
    QString formula; // without the leading "="; empty for a follower of a shared formula
    XlsxStyle style;
};

struct XlsxSheet {
    QString name;
    QMap<QString, XlsxCell> cells;      // "A1" → cell; a blank cell is here when it carries a format
    QStringList merges;                 // "A1:I1", in the order stored
    QMap<int, double> rowHeights;       // 1-based row → points, custom heights only
    QMap<int, double> columnWidths;     // 1-based column → width in characters as stored, custom widths only
    // Attributes as stored, booleans as "1"/"0" ("true" and "false" are
    // written too); an attribute left out has the format's default.
    QMap<QString, QString> protection;  // of <sheetProtection>; empty when unprotected
    QMap<QString, QString> pageSetup;   // of <pageSetup>
    QMap<QString, QString> pageMargins; // of <pageMargins>, inches
    bool fitToPage = false;             // <sheetPr><pageSetUpPr fitToPage>
    int images = 0;                     // pictures in the sheet's drawing

    // The cell's text (a number as stored), "" when the cell is missing.
    QString cellText(const QString &address) const { return cells.value(address).text; }

    // The last row that holds a value or a formula; 0 when there is none.
    int lastRow() const
    {
        int last = 0;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            if (it->kind == XlsxCell::Blank)
                continue;
            int row = 0;
            for (const QChar c : it.key())
                if (c.isDigit())
                    row = row * 10 + c.digitValue();
            last = qMax(last, row);
        }
        return last;
    }
};

struct XlsxBook {
    QList<XlsxSheet> sheets; // in workbook order
    // Defined names: "name" for a name of the whole workbook, "name|sheet"
    // for one that belongs to a sheet (localSheetId resolved to the sheet's
    // name) → the name's text as stored ("'2024'!$1:$3").
    QMap<QString, QString> definedNames;
    bool ok = false;
    QString error;

    const XlsxSheet *sheet(const QString &name) const
    {
        for (const XlsxSheet &s : sheets)
            if (s.name == name)
                return &s;
        return nullptr;
    }
};

namespace xlsx_reader_detail {

// The column number of letters "A".."XFD" (1-based); 0 when there are none.
inline int ColumnNumber(const QString &letters)
{
    int column = 0;
    for (const QChar c : letters) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
    }
    return column;
}

inline QString ColumnLetters(int column)
{
    QString letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.prepend(QChar(u'A' + (column - 1) % 26));
    return letters;
}

inline const char *LocalName(const char *name)
{
    const char *colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

inline bool Is(const pugi::xml_node &node, const char *localName)
{
    return node.type() == pugi::node_element && std::strcmp(LocalName(node.name()), localName) == 0;
}

inline pugi::xml_node Child(const pugi::xml_node &parent, const char *localName)
{
    for (const pugi::xml_node &child : parent.children())
        if (Is(child, localName))
            return child;
    return {};
}

inline QList<pugi::xml_node> Children(const pugi::xml_node &parent, const char *localName)
{
    QList<pugi::xml_node> found;
    for (const pugi::xml_node &child : parent.children())
        if (Is(child, localName))
            found.append(child);
    return found;
}

// An attribute by its local name, so that "r:id" is found whatever prefix the
// writer bound to the relationships namespace.
inline pugi::xml_attribute Attribute(const pugi::xml_node &node, const char *localName)
{
    for (const pugi::xml_attribute &attribute : node.attributes()) {
        const char *name = attribute.name();
        if (std::strncmp(name, "xmlns", 5) != 0 && std::strcmp(LocalName(name), localName) == 0)
            return attribute;
    }
    return {};
}

inline QString Text(const pugi::xml_attribute &attribute) { return QString::fromUtf8(attribute.value()); }

// A decimal attribute ("12.75"). Not pugixml's as_double: that follows the
// process locale, and under a German one it reads "12.75" as 12.
inline double Decimal(const pugi::xml_attribute &attribute) { return Text(attribute).toDouble(); }

// Booleans are written "1"/"0" by some and "true"/"false" by others; an
// absent attribute takes the given default.
inline bool Flag(const pugi::xml_node &node, const char *name, bool absent)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    return attribute ? attribute.as_bool() : absent;
}

// The attributes as stored, except that a boolean reads "1" or "0" whichever
// way it was written, so that a test's expectation holds for every writer.
inline QMap<QString, QString> Attributes(const pugi::xml_node &node)
{
    QMap<QString, QString> map;
    for (const pugi::xml_attribute &attribute : node.attributes()) {
        QString value = Text(attribute);
        if (value == QLatin1String("true"))
            value = QStringLiteral("1");
        else if (value == QLatin1String("false"))
            value = QStringLiteral("0");
        map.insert(QString::fromUtf8(attribute.name()), value);
    }
    return map;
}

// Strings in the package escape characters that XML cannot carry as
// "_xHHHH_" (and a literal "_x" followed by four hex digits and "_" as
// "_x005F_..."); this undoes that.
inline QString Unescape(const QString &stored)
{
    if (!stored.contains(QLatin1String("_x")))
        return stored;
    QString text;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored.at(i) == QLatin1Char('_') && i + 6 < stored.size() && stored.at(i + 1) == QLatin1Char('x')
            && stored.at(i + 6) == QLatin1Char('_')) {
            bool hex = false;
            const ushort code = stored.mid(i + 2, 4).toUShort(&hex, 16);
            if (hex) {
                text.append(QChar(code));
                i += 6;
                continue;
            }
        }
        text.append(stored.at(i));
    }
    return text;
}

// The text of a string item (<si> or <is>): its <t>, or the <t> of each rich
// text run; phonetic runs (<rPh>) are a reading aid, not part of the text.
inline QString StringItem(const pugi::xml_node &item)
{
    QString text;
    for (const pugi::xml_node &part : item.children()) {
        if (Is(part, "t"))
            text += QString::fromUtf8(part.child_value());
        else if (Is(part, "r"))
            text += QString::fromUtf8(Child(part, "t").child_value());
    }
    return Unescape(text);
}

// The built-in number formats that a writer may reference by id alone.
inline QString BuiltInNumberFormat(int id)
{
    static const QMap<int, QString> formats = {
        {0, QStringLiteral("General")}, {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")}, {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")}, {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")}, {11, QStringLiteral("0.00E+00")},
        // "??" split, or the compiler sees a trigraph.
        {12, QStringLiteral("# ?/?")}, {13, QStringLiteral("# ?" "?/?" "?")},
        {14, QStringLiteral("mm-dd-yy")}, {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")}, {17, QStringLiteral("mmm-yy")},
        {18, QStringLiteral("h:mm AM/PM")}, {19, QStringLiteral("h:mm:ss AM/PM")},
        {20, QStringLiteral("h:mm")}, {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("m/d/yy h:mm")}, {37, QStringLiteral("#,##0 ;(#,##0)")},
        {38, QStringLiteral("#,##0 ;[Red](#,##0)")}, {39, QStringLiteral("#,##0.00;(#,##0.00)")},
        {40, QStringLiteral("#,##0.00;[Red](#,##0.00)")}, {45, QStringLiteral("mm:ss")},
        {46, QStringLiteral("[h]:mm:ss")}, {47, QStringLiteral("mmss.0")},
        {48, QStringLiteral("##0.0E+0")}, {49, QStringLiteral("@")},
    };
    return formats.value(id);
}

class Package {
public:
    explicit Package(const QString &path)
    {
        int error = 0;
        zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    }
    ~Package()
    {
        if (zip_)
            zip_discard(zip_);
    }
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    bool isOpen() const { return zip_ != nullptr; }

    // The part's bytes; nothing when the package lacks it. Part names are
    // compared without regard to case, as the package format wants.
    std::optional<QByteArray> part(const QString &name) const
    {
        const QByteArray entry = name.toUtf8();
        const zip_int64_t index = zip_name_locate(zip_, entry.constData(), ZIP_FL_NOCASE);
        zip_stat_t stat;
        if (index < 0 || zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
            return std::nullopt;
        zip_file_t *file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (!file)
            return std::nullopt;
        QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(stat.size))
            return std::nullopt;
        return bytes;
    }

    // The part parsed as XML; false when it is missing or not well formed.
    bool xml(const QString &name, pugi::xml_document &document) const
    {
        const std::optional<QByteArray> bytes = part(name);
        // A string of blanks alone in its element (<t xml:space="preserve"> </t>)
        // is a value and must survive parsing.
        return bytes
            && document.load_buffer(bytes->constData(), static_cast<size_t>(bytes->size()),
                                    pugi::parse_default | pugi::parse_ws_pcdata_single);
    }

    // The relationships of a part: id → target part name (resolved against
    // the part's folder; external targets left out), with the types in `types`.
    QMap<QString, QString> relationships(const QString &partName, QMap<QString, QString> *types = nullptr) const
    {
        const qsizetype slash = partName.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : partName.left(slash + 1);
        const QString fileName = partName.mid(slash + 1);
        QMap<QString, QString> targets;
        pugi::xml_document document;
        if (!xml(folder + QStringLiteral("_rels/") + fileName + QStringLiteral(".rels"), document))
            return targets;
        for (const pugi::xml_node &relationship : Children(Child(document, "Relationships"), "Relationship")) {
            if (QString::fromUtf8(relationship.attribute("TargetMode").value()) == QLatin1String("External"))
                continue;
            QString target = QUrl::fromPercentEncoding(relationship.attribute("Target").value());
            target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QDir::cleanPath(folder + target);
            const QString id = Text(relationship.attribute("Id"));
            targets.insert(id, target);
            if (types)
                types->insert(id, Text(relationship.attribute("Type")));
        }
        return targets;
    }

private:
    zip_t *zip_ = nullptr;
};

// The target of the first relationship whose type ends in `typeSuffix`
// ("/styles", "/sharedStrings"); the types carry a namespace that differs
// between the two flavours of the format, the last segment does not.
inline QString TargetOfType(const QMap<QString, QString> &targets, const QMap<QString, QString> &types,
                            const QString &typeSuffix)
{
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        if (it->endsWith(typeSuffix))
            return targets.value(it.key());
    return {};
}

inline QString Rgb(const pugi::xml_node &color)
{
    return QString::fromUtf8(color.attribute("rgb").value()).toUpper();
}

inline QList<XlsxStyle> CellFormats(const Package &package, const QString &stylesPart)
{
    QList<XlsxStyle> formats;
    pugi::xml_document document;
    if (stylesPart.isEmpty() || !package.xml(stylesPart, document))
        return formats;
    const pugi::xml_node styleSheet = Child(document, "styleSheet");

    QMap<int, QString> numberFormats;
    for (const pugi::xml_node &format : Children(Child(styleSheet, "numFmts"), "numFmt"))
        numberFormats.insert(format.attribute("numFmtId").as_int(), Text(format.attribute("formatCode")));

    const QList<pugi::xml_node> fonts = Children(Child(styleSheet, "fonts"), "font");
    const QList<pugi::xml_node> fills = Children(Child(styleSheet, "fills"), "fill");
    const QList<pugi::xml_node> borders = Children(Child(styleSheet, "borders"), "border");
    const QList<pugi::xml_node> styleFormats = Children(Child(styleSheet, "cellStyleXfs"), "xf");

    for (const pugi::xml_node &xf : Children(Child(styleSheet, "cellXfs"), "xf")) {
        XlsxStyle style;
        const pugi::xml_node font = fonts.value(xf.attribute("fontId").as_int());
        style.fontName = Text(Child(font, "name").attribute("val"));
        style.fontSize = Decimal(Child(font, "sz").attribute("val"));
        const pugi::xml_node bold = Child(font, "b");
        style.bold = bold && Flag(bold, "val", true);
        style.fontColor = Rgb(Child(font, "color"));

        const pugi::xml_node pattern = Child(fills.value(xf.attribute("fillId").as_int()), "patternFill");
        if (QString::fromUtf8(pattern.attribute("patternType").value()) == QLatin1String("solid")) {
            const pugi::xml_node color = Child(pattern, "fgColor");
            if (color.attribute("rgb"))
                style.fill = Rgb(color).right(6);
            else if (color.attribute("theme"))
                style.fill = QStringLiteral("theme:") + Text(color.attribute("theme"));
            else
                style.fill = QStringLiteral("indexed:") + QString::number(color.attribute("indexed").as_int(64));
        }

        const pugi::xml_node border = borders.value(xf.attribute("borderId").as_int());
        const auto hasLine = [&border](const char *side) {
            const QString line = Text(Child(border, side).attribute("style"));
            return !line.isEmpty() && line != QLatin1String("none");
        };
        // The two flavours of the format name the sides left/right or start/end.
        style.borderTop = hasLine("top");
        style.borderBottom = hasLine("bottom");
        style.borderLeft = hasLine("left") || hasLine("start");
        style.borderRight = hasLine("right") || hasLine("end");

        const pugi::xml_node alignment = Child(xf, "alignment");
        style.hAlign = Text(alignment.attribute("horizontal"));
        if (style.hAlign == QLatin1String("general"))
            style.hAlign.clear();
        style.vAlign = Text(alignment.attribute("vertical"));
        if (style.vAlign == QLatin1String("bottom"))
            style.vAlign.clear();
        style.wrap = Flag(alignment, "wrapText", false);

        const int numFmtId = xf.attribute("numFmtId").as_int();
        style.numFmt = numberFormats.contains(numFmtId) ? numberFormats.value(numFmtId) : BuiltInNumberFormat(numFmtId);

        // The cell's own protection, else that of its cell style; without
        // either, the cell is locked.
        pugi::xml_node protection = Child(xf, "protection");
        if (!protection && xf.attribute("xfId"))
            protection = Child(styleFormats.value(xf.attribute("xfId").as_int()), "protection");
        style.locked = Flag(protection, "locked", true);
        formats.append(style);
    }
    return formats;
}

inline QStringList SharedStrings(const Package &package, const QString &part)
{
    QStringList strings;
    pugi::xml_document document;
    if (part.isEmpty() || !package.xml(part, document))
        return strings;
    for (const pugi::xml_node &item : Children(Child(document, "sst"), "si"))
        strings.append(StringItem(item));
    return strings;
}

// The pictures of a drawing part. An alternate-content block offers the same
// object more than once; only its first choice counts.
inline int Pictures(const pugi::xml_node &node)
{
    int count = 0;
    for (const pugi::xml_node &child : node.children()) {
        if (Is(child, "pic"))
            ++count;
        else if (Is(child, "AlternateContent"))
            count += Pictures(Child(child, "Choice"));
        else
            count += Pictures(child);
    }
    return count;
}

inline XlsxCell Cell(const pugi::xml_node &c, const QStringList &strings, const QList<XlsxStyle> &formats)
{
    XlsxCell cell;
    cell.style = formats.value(c.attribute("s").as_int());
    const QString type = Text(c.attribute("t"));
    const pugi::xml_node value = Child(c, "v");
    const QString stored = QString::fromUtf8(value.child_value());

    if (type == QLatin1String("inlineStr")) {
        cell.kind = XlsxCell::Text;
        cell.text = StringItem(Child(c, "is"));
    } else if (!value) {
        cell.kind = XlsxCell::Blank;
    } else if (type == QLatin1String("s")) {
        cell.kind = XlsxCell::Text;
        cell.text = strings.value(stored.toInt());
    } else if (type == QLatin1String("str")) {
        cell.kind = XlsxCell::Text;
        cell.text = Unescape(stored);
    } else if (type == QLatin1String("b")) {
        cell.kind = XlsxCell::Boolean;
        cell.number = stored.toInt() != 0 ? 1 : 0;
        cell.text = cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else if (type == QLatin1String("e")) {
        cell.kind = XlsxCell::Error;
        cell.text = stored;
    } else {
        cell.kind = XlsxCell::Number;
        cell.text = stored;
        cell.number = stored.toDouble(); // QString reads the C locale, whatever the process's
    }

    if (const pugi::xml_node formula = Child(c, "f")) {
        cell.kind = XlsxCell::Formula;
        cell.formula = QString::fromUtf8(formula.child_value());
        if (cell.formula.startsWith(QLatin1Char('=')))
            cell.formula.remove(0, 1);
    }
    return cell;
}

inline bool ReadSheet(const Package &package, const QString &part, const QStringList &strings,
                      const QList<XlsxStyle> &formats, XlsxSheet &sheet, QString &error)
{
    pugi::xml_document document;
    if (!package.xml(part, document)) {
        error = QStringLiteral("sheet \"%1\": part %2 missing or not XML").arg(sheet.name, part);
        return false;
    }
    const pugi::xml_node worksheet = Child(document, "worksheet");

    // A row or cell without its reference follows the one before it.
    int rowNumber = 0;
    for (const pugi::xml_node &row : Children(Child(worksheet, "sheetData"), "row")) {
        rowNumber = row.attribute("r") ? row.attribute("r").as_int() : rowNumber + 1;
        if (Flag(row, "customHeight", false))
            sheet.rowHeights.insert(rowNumber, Decimal(row.attribute("ht")));
        int column = 0;
        for (const pugi::xml_node &c : Children(row, "c")) {
            QString address = Text(c.attribute("r")).toUpper();
            if (address.isEmpty())
                address = ColumnLetters(column + 1) + QString::number(rowNumber);
            column = ColumnNumber(address);
            sheet.cells.insert(address, Cell(c, strings, formats));
        }
    }

    for (const pugi::xml_node &col : Children(Child(worksheet, "cols"), "col")) {
        if (!Flag(col, "customWidth", false))
            continue;
        const int last = qMin(col.attribute("max").as_int(), 16384);
        for (int column = col.attribute("min").as_int(); column >= 1 && column <= last; ++column)
            sheet.columnWidths.insert(column, Decimal(col.attribute("width")));
    }

    for (const pugi::xml_node &merge : Children(Child(worksheet, "mergeCells"), "mergeCell"))
        sheet.merges.append(Text(merge.attribute("ref")).toUpper());
    sheet.protection = Attributes(Child(worksheet, "sheetProtection"));
    sheet.pageSetup = Attributes(Child(worksheet, "pageSetup"));
    sheet.pageMargins = Attributes(Child(worksheet, "pageMargins"));
    sheet.fitToPage = Flag(Child(Child(worksheet, "sheetPr"), "pageSetUpPr"), "fitToPage", false);

    const QMap<QString, QString> targets = package.relationships(part);
    for (const pugi::xml_node &drawing : Children(worksheet, "drawing")) {
        pugi::xml_document drawingDocument;
        if (package.xml(targets.value(Text(Attribute(drawing, "id"))), drawingDocument))
            sheet.images += Pictures(drawingDocument);
    }
    return true;
}

} // namespace xlsx_reader_detail

// Reads the workbook at `path`; on failure `ok` is false and `error` says why.
inline XlsxBook ReadXlsx(const QString &path)
{
    using namespace xlsx_reader_detail;
    XlsxBook book;
    const Package package(path);
    if (!package.isOpen()) {
        book.error = QStringLiteral("not a ZIP package: ") + path;
        return book;
    }

    QMap<QString, QString> rootTypes;
    const QMap<QString, QString> root = package.relationships(QString(), &rootTypes);
    const QString workbookPart = TargetOfType(root, rootTypes, QStringLiteral("/officeDocument"));
    pugi::xml_document workbookDocument;
    if (workbookPart.isEmpty() || !package.xml(workbookPart, workbookDocument)) {
        book.error = QStringLiteral("no workbook part");
        return book;
    }
    const pugi::xml_node workbook = Child(workbookDocument, "workbook");

    QMap<QString, QString> types;
    const QMap<QString, QString> targets = package.relationships(workbookPart, &types);
    const QList<XlsxStyle> formats = CellFormats(package, TargetOfType(targets, types, QStringLiteral("/styles")));
    const QStringList strings = SharedStrings(package, TargetOfType(targets, types, QStringLiteral("/sharedStrings")));

    for (const pugi::xml_node &entry : Children(Child(workbook, "sheets"), "sheet")) {
        XlsxSheet sheet;
        sheet.name = Text(entry.attribute("name"));
        const QString id = Text(Attribute(entry, "id"));
        if (!ReadSheet(package, targets.value(id), strings, formats, sheet, book.error))
            return book;
        book.sheets.append(sheet);
    }

    for (const pugi::xml_node &name : Children(Child(workbook, "definedNames"), "definedName")) {
        QString key = Text(name.attribute("name"));
        if (const pugi::xml_attribute local = name.attribute("localSheetId")) {
            const int index = local.as_int(-1);
            if (index < 0 || index >= book.sheets.size()) {
                book.error = QStringLiteral("defined name %1 for a sheet that does not exist").arg(key);
                return book;
            }
            key += QLatin1Char('|') + book.sheets.at(index).name;
        }
        book.definedNames.insert(key, QString::fromUtf8(name.child_value()));
    }
    book.ok = true;
    return book;
}
