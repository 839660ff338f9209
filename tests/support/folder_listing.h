#pragma once
// What a folder holds, as a test compares it: everything below it, relative
// and sorted, hidden entries included, separated by blanks.

#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QStringList>

#include <string>

inline std::string FolderListing(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(folder).relativeFilePath(it.next()));
    entries.sort();
    return entries.join(u' ').toStdString();
}
