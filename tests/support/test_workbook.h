#pragma once
// Workbooks the tests write themselves (libxlsxwriter; the includer links
// xlsxwriter). A cell's text decides its kind: "=..." a formula, a text that
// reads as a whole number a number, "date:<serial>" a number formatted as a
// date, anything else a text.

#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <xlsxwriter.h>

struct TestSheet {
    QString name;
    QList<QPair<QString, QString>> cells; // cell name ("AD500"), content
};

inline bool WriteTestWorkbook(const QString &path, const QList<TestSheet> &sheets)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *workbook = workbook_new(file.constData());
    if (!workbook)
        return false;
    lxw_format *date = workbook_add_format(workbook);
    format_set_num_format(date, "dd.mm.yyyy");
    for (const TestSheet &sheet : sheets) {
        const QByteArray name = sheet.name.toUtf8();
        lxw_worksheet *worksheet = workbook_add_worksheet(workbook, name.constData());
        for (const auto &[cell, content] : sheet.cells) {
            const QByteArray address = cell.toLatin1();
            const lxw_row_t row = lxw_name_to_row(address.constData());
            const lxw_col_t column = lxw_name_to_col(address.constData());
            const QByteArray text = content.toUtf8();
            bool number = false;
            const qlonglong value = content.toLongLong(&number);
            if (content.startsWith(QLatin1Char('=')))
                worksheet_write_formula(worksheet, row, column, text.constData(), nullptr);
            else if (content.startsWith(QLatin1String("date:")))
                worksheet_write_number(worksheet, row, column, content.mid(5).toDouble(), date);
            else if (number)
                worksheet_write_number(worksheet, row, column, static_cast<double>(value), nullptr);
            else
                worksheet_write_string(worksheet, row, column, text.constData(), nullptr);
        }
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}
