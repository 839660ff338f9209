// The tests' workbook reader (support/xlsx_reader.h) must see exactly what a
// workbook holds, or the tests of the program's workbooks prove nothing: once
// on a workbook written with libxlsxwriter as the program writes its form,
// once on a package whose parts lie where another writer might put them.
#include "scoped_settings.h"
#include "xlsx_reader.h"
#include "zip_builder.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace {

// Converts to std::string so that gtest's comparisons against string literals print readable
// values when they fail.
std::string str(const QString &text) { return text.toStdString(); }

// A small valid PNG of one colour, 8-bit RGB, so that the workbook has a real
// picture without a picture file in the sources.
QByteArray Png(quint32 width, quint32 height)
{
    // PNG stores chunk lengths, widths and heights as four bytes, most significant first: 8
    // becomes 00 00 00 08.
    const auto bigEndian = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    // The CRC-32 that PNG checks, computed one bit at a time with all-ones start and final
    // inversion. `0u - (c & 1u)` is all ones when the low bit is set and zero otherwise, so the
    // polynomial is XORed in only on a set bit, without a branch.
    const auto crc = [](const QByteArray &bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (const char byte : bytes) {
            c ^= static_cast<quint8>(byte);
            for (int bit = 0; bit < 8; ++bit)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    // The length field counts only the data, not the four type letters, while the CRC covers type
    // and data together. IEND therefore gets length 0 and a CRC over just "IEND".
    const auto chunk = [&](const char *type, const QByteArray &data) {
        const QByteArray body = QByteArray(type) + data;
        return bigEndian(static_cast<quint32>(data.size())) + body + bigEndian(crc(body));
    };
    // Each scanline starts with its filter-type byte, then three bytes per pixel. For Png(8, 6)
    // that is 6 × (1 + 24) = 150 bytes before compression.
    QByteArray pixels;
    for (quint32 row = 0; row < height; ++row) {
        pixels.append('\0'); // no filter
        for (quint32 column = 0; column < width; ++column)
            pixels.append("\x30\xA0\x30", 3);
    }
    // qCompress puts the length before a zlib stream; IDAT wants the stream.
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
        + chunk("IHDR", bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5))
        + chunk("IDAT", qCompress(pixels).mid(4)) + chunk("IEND", {});
}

// A plain sheet first, so that the form's sheet-local name must be resolved
// through its position; then the form with everything the reader reads.
bool WriteForm(const QString &path)
{
    // workbook_new gives null when it cannot set up the workbook. Returning false lets the test's
    // ASSERT fail instead of the calls below using a null pointer.
    lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook)
        return false;
    // libxlsxwriter counts rows and columns from zero, so (1, 0) and (1, 1) are the A2 and B2 that
    // the test reads back.
    lxw_worksheet *list = workbook_add_worksheet(workbook, "Liste");
    worksheet_write_string(list, 0, 0, "Schlag", nullptr);
    worksheet_write_string(list, 1, 0, "Am Weg", nullptr);
    worksheet_write_number(list, 1, 1, 3.25, nullptr);

    // The form is the second sheet, and its name looks like a number, so the reader must keep
    // sheet names as text.
    lxw_worksheet *form = workbook_add_worksheet(workbook, "2024");
    // Every property here is checked again on A1's style and, through the merge, on I1's.
    lxw_format *title = workbook_add_format(workbook);
    format_set_font_name(title, "Arial");
    format_set_font_size(title, 12);
    format_set_bold(title);
    format_set_bg_color(title, LXW_COLOR_YELLOW);
    format_set_border(title, LXW_BORDER_THIN);
    format_set_align(title, LXW_ALIGN_CENTER);
    // A custom format string, read back verbatim, against a built-in index. The test expects index
    // 4 to come back as "#,##0.00", so the reader has to know built-in formats by number.
    lxw_format *fourPlaces = workbook_add_format(workbook);
    format_set_num_format(fourPlaces, "0.0000");
    lxw_format *builtIn = workbook_add_format(workbook);
    format_set_num_format_index(builtIn, 4);
    // The only unlocked format: C3 must read unlocked, while A3, written without it, keeps the
    // default locked state.
    lxw_format *input = workbook_add_format(workbook);
    format_set_unlocked(input);
    lxw_format *wrapped = workbook_add_format(workbook);
    format_set_text_wrap(wrapped);
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);

    // Row 0, columns 0 to 8 is A1:I1, nine cells. The test expects the eight beyond A1 as blank
    // cells carrying the title format, so I1 has the right border.
    worksheet_merge_range(form, 0, 0, 0, 8, "Schlagkartei 2024", title);
    // Writer rows and columns are zero-based, but the reader's maps are keyed one-based: this
    // height appears under row 2, and columns 1 and 2 appear as 2 and 3.
    worksheet_set_row(form, 1, 30, nullptr);
    worksheet_set_column(form, 1, 2, 20, nullptr);
    worksheet_write_number(form, 2, 0, 1.23456, fourPlaces);
    // The stored formula is given with its leading "=" and a cached result. The test expects the
    // reader to return "A3*2" and the cached 2.46912.
    worksheet_write_formula_num(form, 2, 1, "=A3*2", nullptr, 2.46912);
    worksheet_write_string(form, 2, 2, "frei", input);
    worksheet_write_number(form, 2, 3, 1234.5, builtIn);
    // Rich-string parts pair a format with text, and the array ends with nullptr. The cast is
    // needed because the tuple's string field is not const. The reader must join the runs into
    // "fett und normal".
    lxw_rich_string_tuple strong = {bold, const_cast<char *>("fett")};
    lxw_rich_string_tuple plain = {nullptr, const_cast<char *>(" und normal")};
    lxw_rich_string_tuple *rich[] = {&strong, &plain, nullptr};
    worksheet_write_rich_string(form, 3, 0, rich, nullptr);
    worksheet_write_string(form, 4, 0, "zwei\nZeilen", wrapped);
    worksheet_write_boolean(form, 4, 1, 1, nullptr);
    // The only picture in the book: the form must count one image and the list none.
    const QByteArray png = Png(8, 6);
    worksheet_insert_image_buffer(form, 4, 4, reinterpret_cast<const unsigned char *>(png.constData()),
                                  static_cast<size_t>(png.size()));
    // The test only checks that a password is stored and that it does not equal "geheim" as given.
    worksheet_protect(form, "geheim", nullptr);
    worksheet_set_landscape(form);
    // The paper index is expected back unchanged as the paperSize attribute "9".
    worksheet_set_paper(form, 9);
    // One page wide and zero high. The test expects fitToHeight "0" and accepts a missing
    // fitToWidth, which then defaults to 1.
    worksheet_fit_to_pages(form, 1, 0);
    // Margins go in as left, right, top, bottom, the order the test reads them in.
    worksheet_set_margins(form, 0.5, 0.6, 0.7, 0.8);
    // The sheet prefix makes the name local to the sheet "2024". The reader reports it under the
    // key "_xlnm.Print_Titles|2024".
    workbook_define_name(workbook, "'2024'!_xlnm.Print_Titles", "='2024'!$1:$3");
    // Nothing is written to disk before workbook_close. Only LXW_NO_ERROR counts as a written
    // form.
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// Round trip: the form is written through libxlsxwriter, then every cell kind, style, size,
// protection, page setting and name read back is compared with what was written.
TEST(XlsxReader, ReadsBackEveryCellAndSheetPropertyOfAWrittenForm)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form.xlsx"));
    {
        // libxlsxwriter formats decimals in the process locale: under a
        // German one it would store "3,25", which no reader takes for 3.25.
        const ScopedProcessLocale c("C");
        ASSERT_TRUE(WriteForm(path));
    }

    const XlsxBook book = ReadXlsx(path);
    ASSERT_TRUE(book.ok) << str(book.error);
    ASSERT_EQ(book.sheets.size(), 2);
    const XlsxSheet &list = book.sheets.at(0);
    EXPECT_EQ(str(list.name), "Liste");
    EXPECT_EQ(str(list.cellText(QStringLiteral("A2"))), "Am Weg");
    EXPECT_EQ(list.cells.value(QStringLiteral("B2")).number, 3.25);
    // lastRow is one-based: the list's second written row (index 1) gives 2.
    EXPECT_EQ(list.lastRow(), 2);
    EXPECT_TRUE(list.protection.isEmpty());
    EXPECT_EQ(list.images, 0);

    const XlsxSheet *form = book.sheet(QStringLiteral("2024"));
    ASSERT_NE(form, nullptr);
    const XlsxCell titleCell = form->cells.value(QStringLiteral("A1"));
    EXPECT_EQ(titleCell.kind, XlsxCell::Text);
    EXPECT_EQ(str(titleCell.text), "Schlagkartei 2024");
    const XlsxStyle &title = titleCell.style;
    EXPECT_EQ(str(title.fontName), "Arial");
    EXPECT_EQ(title.fontSize, 12);
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(str(title.fill), "FFFF00");
    EXPECT_TRUE(title.borderTop && title.borderBottom && title.borderLeft && title.borderRight);
    EXPECT_EQ(str(title.hAlign), "center");
    // The merge's other cells are written blank, carrying the title's look.
    EXPECT_EQ(form->cells.value(QStringLiteral("I1")).kind, XlsxCell::Blank);
    EXPECT_TRUE(form->cells.value(QStringLiteral("I1")).style.borderRight);
    EXPECT_EQ(form->merges, QStringList{QStringLiteral("A1:I1")});

    const XlsxCell number = form->cells.value(QStringLiteral("A3"));
    EXPECT_EQ(number.kind, XlsxCell::Number);
    EXPECT_EQ(number.number, 1.23456);
    EXPECT_EQ(str(number.style.numFmt), "0.0000");
    EXPECT_FALSE(number.style.bold);
    EXPECT_EQ(str(number.style.fill), "");
    // No format touched protection here, so the default locked state must come through.
    EXPECT_TRUE(number.style.locked);
    const XlsxCell formula = form->cells.value(QStringLiteral("B3"));
    EXPECT_EQ(formula.kind, XlsxCell::Formula);
    EXPECT_EQ(str(formula.formula), "A3*2");
    EXPECT_EQ(formula.number, 2.46912);
    // A formula written without a format must still report the "General" number format.
    EXPECT_EQ(str(formula.style.numFmt), "General");
    EXPECT_FALSE(form->cells.value(QStringLiteral("C3")).style.locked);
    EXPECT_EQ(str(form->cells.value(QStringLiteral("D3")).style.numFmt), "#,##0.00");
    EXPECT_EQ(str(form->cellText(QStringLiteral("A4"))), "fett und normal");
    EXPECT_EQ(str(form->cellText(QStringLiteral("A5"))), "zwei\nZeilen");
    EXPECT_TRUE(form->cells.value(QStringLiteral("A5")).style.wrap);
    EXPECT_EQ(form->cells.value(QStringLiteral("B5")).kind, XlsxCell::Boolean);
    // A cell that was never written reads as empty text rather than failing.
    EXPECT_EQ(str(form->cellText(QStringLiteral("Z99"))), "");
    EXPECT_EQ(form->lastRow(), 5);

    EXPECT_EQ(form->rowHeights, (QMap<int, double>{{2, 30}}));
    // Stored widths carry the padding that the writer adds to the 20
    // characters asked for.
    EXPECT_EQ(form->columnWidths, (QMap<int, double>{{2, 20.7109375}, {3, 20.7109375}}));
    EXPECT_EQ(str(form->protection.value(QStringLiteral("sheet"))), "1");
    EXPECT_FALSE(form->protection.value(QStringLiteral("password")).isEmpty());
    EXPECT_NE(str(form->protection.value(QStringLiteral("password"))), "geheim");
    EXPECT_EQ(str(form->pageSetup.value(QStringLiteral("orientation"))), "landscape");
    EXPECT_EQ(str(form->pageSetup.value(QStringLiteral("paperSize"))), "9");
    // One page wide is the default, which the writer leaves out.
    EXPECT_EQ(str(form->pageSetup.value(QStringLiteral("fitToWidth"), QStringLiteral("1"))), "1");
    EXPECT_EQ(str(form->pageSetup.value(QStringLiteral("fitToHeight"))), "0");
    EXPECT_TRUE(form->fitToPage);
    // fitToPage is per sheet: only the form asked for it.
    EXPECT_FALSE(list.fitToPage);
    EXPECT_EQ(str(form->pageMargins.value(QStringLiteral("left"))), "0.5");
    EXPECT_EQ(str(form->pageMargins.value(QStringLiteral("right"))), "0.6");
    EXPECT_EQ(str(form->pageMargins.value(QStringLiteral("top"))), "0.7");
    EXPECT_EQ(str(form->pageMargins.value(QStringLiteral("bottom"))), "0.8");
    EXPECT_EQ(form->images, 1);
    EXPECT_EQ(book.definedNames,
              (QMap<QString, QString>{{QStringLiteral("_xlnm.Print_Titles|2024"), QStringLiteral("'2024'!$1:$3")}}));
}

TEST(XlsxReader, FindsPartsThroughTheirRelationshipsAndCellsWithoutReferences)
{
    // Parts under names of their own, one reached by an absolute target, a
    // namespace prefix on every element, rows and cells that leave out their
    // reference, inline strings, phonetic runs, escaped characters, and
    // decimals read while the process runs in a German locale (where the
    // system has one).
    const QByteArray rels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="content/book.xml"/>)"
        R"(</Relationships>)";
    // sheetId 7 differs from the sheet's position, and the relationship id sits under its own
    // prefix. The reader must go by the rel:id, not by the number.
    const QByteArray book =
        R"(<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<x:sheets><x:sheet name="Erste" sheetId="7" rel:id="s1"/></x:sheets>)"
        R"(<x:definedNames><x:definedName name="Flaeche">Erste!$B$1</x:definedName></x:definedNames>)"
        R"(</x:workbook>)";
    // A target starting with "/" is taken from the package root. The other targets are relative to
    // content/, the folder of book.xml.
    const QByteArray bookRels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="s1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/content/tables/first.xml"/>)"
        R"(<Relationship Id="st" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="look.xml"/>)"
        R"(<Relationship Id="ss" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="words.xml"/>)"
        R"(</Relationships>)";
    // The first item mixes runs with a phonetic part that must not join the text, giving "Acker
    // Nord". The second is a lone preserved space. In the third, _x0009_ stands for a tab and
    // _x005F_ for an underscore, so "_x0041_" stays literal.
    const QByteArray words =
        R"(<x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<x:si><x:r><x:t>Acker</x:t></x:r><x:r><x:rPr><x:b/></x:rPr><x:t xml:space="preserve"> Nord</x:t></x:r>)"
        R"(<x:rPh sb="0" eb="1"><x:t>ah</x:t></x:rPh></x:si>)"
        R"(<x:si><x:t xml:space="preserve"> </x:t></x:si>)"
        R"(<x:si><x:t>Tab_x0009_und _x005F_x0041_</x:t></x:si>)"
        R"(</x:sst>)";
    // b val="false" must read as not bold. Format 1 uses built-in number format 2, expected as
    // "0.00", and unlocks its cells.
    const QByteArray look =
        R"(<x:styleSheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<x:fonts><x:font><x:b val="false"/><x:sz val="10.5"/><x:name val="Liberation Sans"/></x:font></x:fonts>)"
        R"(<x:fills><x:fill><x:patternFill patternType="none"/></x:fill></x:fills>)"
        R"(<x:borders><x:border><x:left style="none"/></x:border></x:borders>)"
        R"(<x:cellXfs><x:xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>)"
        R"(<x:xf numFmtId="2" fontId="0" fillId="0" borderId="0" applyProtection="true"><x:protection locked="false"/></x:xf>)"
        R"(</x:cellXfs></x:styleSheet>)";
    // Rows and cells without r take the next position: the first row is 1, its cells A and B, the
    // cell after B3 is C3, and the last row is 4. A column without customWidth is left out, and
    // min 2 to max 4 expands to three entries. That makes 2 + 2 + 4 = 8 cells.
    const QByteArray sheet =
        R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<x:cols><x:col min="1" max="1" width="8.5" customWidth="false"/><x:col min="2" max="4" width="12.25" customWidth="true"/></x:cols>)"
        R"(<x:sheetData><x:row ht="12.75" customHeight="true"><x:c t="s"><x:v>0</x:v></x:c><x:c s="1"><x:v>4.5</x:v></x:c></x:row>)"
        R"(<x:row r="3"><x:c r="B3" t="inlineStr"><x:is><x:t>innen</x:t></x:is></x:c><x:c t="b"><x:v>0</x:v></x:c></x:row>)"
        R"(<x:row><x:c t="s"><x:v>1</x:v></x:c><x:c t="s"><x:v>2</x:v></x:c><x:c t="e"><x:v>#DIV/0!</x:v></x:c>)"
        R"(<x:c t="str"><x:f>"a"&amp;"b"</x:f><x:v>ab</x:v></x:c></x:row>)"
        R"(</x:sheetData></x:worksheet>)";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.xlsx"));
    ASSERT_TRUE(ZipBuilder()
                    .file(QStringLiteral("_rels/.rels"), rels)
                    .file(QStringLiteral("content/book.xml"), book)
                    .file(QStringLiteral("content/_rels/book.xml.rels"), bookRels)
                    .file(QStringLiteral("content/words.xml"), words)
                    .file(QStringLiteral("content/look.xml"), look)
                    .file(QStringLiteral("content/tables/first.xml"), sheet)
                    .write(path));

    // Parsing under a German locale shows that "4.5" and "10.5" are still read with a dot. The
    // guard restores the previous locale when the test ends.
    const ScopedProcessLocale german("de_DE.UTF-8");
    const XlsxBook read = ReadXlsx(path);
    ASSERT_TRUE(read.ok) << str(read.error);
    ASSERT_EQ(read.sheets.size(), 1);
    const XlsxSheet &first = read.sheets.at(0);
    EXPECT_EQ(str(first.name), "Erste");
    EXPECT_EQ(str(first.cellText(QStringLiteral("A1"))), "Acker Nord");
    EXPECT_EQ(str(first.cellText(QStringLiteral("B1"))), "4.5");
    EXPECT_FALSE(first.cells.value(QStringLiteral("B1")).style.locked);
    EXPECT_EQ(str(first.cells.value(QStringLiteral("B1")).style.numFmt), "0.00");
    EXPECT_TRUE(first.cells.value(QStringLiteral("A1")).style.locked);
    EXPECT_FALSE(first.cells.value(QStringLiteral("A1")).style.bold);
    EXPECT_EQ(str(first.cells.value(QStringLiteral("A1")).style.fontName), "Liberation Sans");
    EXPECT_EQ(first.cells.value(QStringLiteral("A1")).style.fontSize, 10.5);
    EXPECT_EQ(first.rowHeights, (QMap<int, double>{{1, 12.75}}));
    EXPECT_EQ(first.columnWidths, (QMap<int, double>{{2, 12.25}, {3, 12.25}, {4, 12.25}}));
    EXPECT_EQ(str(first.cellText(QStringLiteral("B3"))), "innen");
    EXPECT_EQ(str(first.cellText(QStringLiteral("C3"))), "FALSE");
    EXPECT_EQ(first.cells.value(QStringLiteral("C3")).kind, XlsxCell::Boolean);
    EXPECT_EQ(str(first.cellText(QStringLiteral("A4"))), " ");
    EXPECT_EQ(str(first.cellText(QStringLiteral("B4"))), "Tab\tund _x0041_");
    EXPECT_EQ(first.cells.value(QStringLiteral("C4")).kind, XlsxCell::Error);
    EXPECT_EQ(str(first.cellText(QStringLiteral("C4"))), "#DIV/0!");
    EXPECT_EQ(first.cells.value(QStringLiteral("D4")).kind, XlsxCell::Formula);
    EXPECT_EQ(str(first.cells.value(QStringLiteral("D4")).formula), "\"a\"&\"b\"");
    EXPECT_EQ(str(first.cellText(QStringLiteral("D4"))), "ab");
    // Checks that no cell appears beyond the eight in the sheet part.
    EXPECT_EQ(first.cells.size(), 8);
    EXPECT_EQ(str(read.definedNames.value(QStringLiteral("Flaeche"))), "Erste!$B$1");

    // A file that does not exist must give a failed book with an error text, not an empty success.
    const XlsxBook missing = ReadXlsx(dir.filePath(QStringLiteral("none.xlsx")));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.isEmpty());
}

} // namespace
