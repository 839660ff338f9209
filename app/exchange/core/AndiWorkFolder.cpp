/*
 * Turns a scratch folder that could not be made into an ExchangeError, which carries the write
 * error's text and advice.
 */
#include "exchange/core/AndiWorkFolder.h"

#include "exchange/core/AndiExchange.h"

#include "core/services/os/FileServices.h"
#include "core/services/SafeFile.h"

#include <QDir>
#include <QFileInfo>

// Any nonzero error() left by the base constructor counts as failure. The message names the wanted
// path cleaned, made absolute and in native separators, so "a/../b" shows as the full path to b.
WorkFolder::WorkFolder(const QString &wanted, Naming naming, Contents contents)
    : ScratchFolder(wanted, naming, contents)
{
    // Why the folder could not be made, and what to do.
    if (const int error = this->error(); error != 0)
        throw ExchangeError(QStringLiteral("Der Arbeitsordner %1 kann nicht angelegt werden. %2 %3")
                                .arg(QDir::toNativeSeparators(QFileInfo(QDir::cleanPath(wanted)).absoluteFilePath()),
                                     FileWriteErrorText(error), FileWriteAdvice(error)));
}
