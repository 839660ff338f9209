#include "exchange/core/LoadedLibrary.h"

#include "exchange/core/AndiExchange.h"

#include <dlfcn.h>

namespace {

const QString kReinstall =
    QStringLiteral("Bitte das Programm neu installieren (scripts/run.sh installiert die nötigen Pakete).");

// The loader's own text, which names the file or symbol and why.
QString LoaderText()
{
    const char *text = ::dlerror();
    return text ? QStringLiteral(" [%1]").arg(QString::fromLocal8Bit(text)) : QString();
}

} // namespace

LoadedLibrary::LoadedLibrary(const char *soname) : soname_(QString::fromUtf8(soname))
{
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw ExchangeError(QStringLiteral("Die Programmbibliothek %1 konnte nicht geladen werden. %2%3")
                                .arg(soname_, kReinstall, LoaderText()));
}

void *LoadedLibrary::symbol(const char *name) const
{
    ::dlerror(); // a symbol's address is told from a failure only by the loader's error
    void *address = ::dlsym(handle_, name);
    if (!address)
        throw ExchangeError(QStringLiteral("Der Programmbibliothek %1 fehlt die Funktion %2. %3%4")
                                .arg(soname_, QString::fromUtf8(name), kReinstall, LoaderText()));
    return address;
}
