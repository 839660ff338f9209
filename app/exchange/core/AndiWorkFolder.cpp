#include "exchange/core/AndiWorkFolder.h"

#include "exchange/core/AndiExchange.h"

#include <QDir>
#include <QFileInfo>

WorkFolder::WorkFolder(const QString &wanted, Naming naming, Contents contents)
    : ScratchFolder(wanted, naming, contents)
{
    if (error() != 0)
        throw ExchangeError(QStringLiteral("Der Arbeitsordner %1 kann nicht angelegt werden.")
                                .arg(QDir::toNativeSeparators(QFileInfo(QDir::cleanPath(wanted)).absoluteFilePath())));
}
