/*
 * Stores grid column layouts in the ini file's Grid section under the key "dbgGrid" plus the
 * layout key. Each column is encoded as field#title#alignment#width followed by ";", and decoded
 * back with unparsable numbers read as 0. Writing goes through UpdateIniFile, which applies a
 * whole batch of entries to one document. A failed store is shown to the user as an error message
 * and reported as false.
 */
#include "core/services/GridLayout.h"

#include "core/services/IniFile.h"
#include "core/services/Messages.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace {

int toInt(const QString &text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    // Text that is not a number, is negative or is above 1,000,000 all give 0.
    if (!ok || v < 0 || v > 1000000)
        return 0;
    return static_cast<int>(v);
}

} // namespace

QString GridLayoutKey(const QString &layoutKey) { return QStringLiteral("dbgGrid") + layoutKey; }

QString EncodeGridLayout(const QList<GridColumnLayout> &columns)
{
    QString value;
    for (const GridColumnLayout &c : columns) {
        value += c.field + QLatin1Char('#') + c.title + QLatin1Char('#') +
                 QString::number(c.alignment) + QLatin1Char('#') + QString::number(c.width) +
                 QLatin1Char(';');
    }
    return value;
}

QList<GridColumnLayout> DecodeGridLayout(const QString &value)
{
    QList<GridColumnLayout> columns;
    qsizetype start = 0;
    while (start < value.size()) {
        const qsizetype end = value.indexOf(QLatin1Char(';'), start);
        // Text after the last ";" has no terminator and is dropped.
        if (end < 0)
            break;
        const QString segment = value.mid(start, end - start).trimmed();
        start = end + 1;
        // Missing parts read as empty, so "Name#Kunde#0#120" gives field Name, title Kunde,
        // alignment 0 and width 120, and "Name" alone gives an empty title and zeros.
        const QStringList parts = segment.split(QLatin1Char('#'));
        GridColumnLayout c;
        c.field = parts.value(0);
        c.title = parts.value(1);
        c.alignment = toInt(parts.value(2));
        c.width = toInt(parts.value(3));
        columns.append(c);
    }
    return columns;
}

QString ReadGridLayout(const QString &iniPath, const QString &layoutKey)
{
    // No ini path gives an empty value without reading any file.
    if (iniPath.isEmpty())
        return {};
    return IniValue(iniPath, false, QStringLiteral("Grid"), GridLayoutKey(layoutKey));
}

bool WriteGridLayouts(const QString &iniPath, const QList<GridLayoutEntry> &layouts)
{
    // With no path or nothing to write there is no file work, and that counts as success.
    if (iniPath.isEmpty() || layouts.isEmpty())
        return true;
    // The folder may have gone since the start (the user tidied up);
    // the layout is still worth keeping.
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    QString reason;
    // Read, changed and written under the file's lock: layouts saved by
    // another program meanwhile, and every other key, stay.
    const bool stored = UpdateIniFile(
        iniPath,
        [&layouts](IniDocument &doc) {
            for (const GridLayoutEntry &layout : layouts) {
                if (!doc.setValue(QStringLiteral("Grid"), GridLayoutKey(layout.layoutKey), layout.value)) {
                    // Layout keys and values come from the program's own lists.
                    throw std::invalid_argument("grid layout key cannot be stored: " + layout.layoutKey.toStdString());
                }
            }
            return true;
        },
        &reason);
    if (!stored) {
        ShowMessageKind(QStringLiteral("Die Spaltenanordnung konnte nicht gespeichert werden: „%1“. %2 "
                                       "Die bisher gespeicherten Spaltenanordnungen bleiben erhalten.")
                            .arg(QDir::toNativeSeparators(iniPath), reason),
                        MessageKind::Error);
    }
    return stored;
}

bool WriteGridLayout(const QString &iniPath, const QString &layoutKey, const QString &value)
{
    // A single layout goes through the batch path as a one-entry list.
    return WriteGridLayouts(iniPath, {{layoutKey, value}});
}
