#include "core/services/DllFunc.h"

#include "core/services/struktur.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <cstdint>
#include <vector>

namespace {

// The library's C interface: every export returns the byte length of its
// answer and, when given a buffer, copies the answer and a NUL into it.
using SqlExport = int32_t (*)(const char *, const char *, const char *, const char *,
                              const char *, const char *, char **);
using KeyExport = int32_t (*)(const char *, char **);

QString g_libraryPath;

QString defaultLibraryPath()
{
    QString folder = PrgConf.ProgramFolder;
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
#if defined(Q_OS_WIN)
    return QDir::cleanPath(folder + QStringLiteral("Tabdef32.dll"));
#else
    return QDir::cleanPath(folder + QStringLiteral("libTabdef32.so"));
#endif
}

// Runs the length-then-fill exchange with one export. `call` invokes the
// export with the given buffer pointer. The answer counts only when both
// calls agree on its length; anything else is treated as no answer.
template <typename Call>
QString exchange(Call call)
{
    char *none = nullptr;
    const int32_t length = call(&none);
    if (length <= 0)
        return {};
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    char *data = buffer.data();
    const int32_t second = call(&data);
    if (second != length)
        return {};
    return QString::fromUtf8(buffer.data(), length);
}

template <typename Fn, typename Call>
QString request(const char *exportName, Call call)
{
    QLibrary library(DefinitionsLibraryPath());
    if (!library.load())
        return {};
    QString answer;
    if (auto fn = reinterpret_cast<Fn>(library.resolve(exportName)))
        answer = exchange([&](char **buffer) { return call(fn, buffer); });
    library.unload();
    return answer;
}

} // namespace

void SetDefinitionsLibraryPath(const QString &path) { g_libraryPath = path; }

QString DefinitionsLibraryPath()
{
    return g_libraryPath.isEmpty() ? defaultLibraryPath() : g_libraryPath;
}

QString GetSql(const QString &key, const QString &a1, const QString &a2, const QString &a3,
               const QString &a4, const QString &a5)
{
    const QByteArray k = key.toUtf8(), p1 = a1.toUtf8(), p2 = a2.toUtf8(), p3 = a3.toUtf8(),
                     p4 = a4.toUtf8(), p5 = a5.toUtf8();
    return request<SqlExport>("DGetSqlDB", [&](SqlExport fn, char **buffer) {
        return fn(k.constData(), p1.constData(), p2.constData(), p3.constData(),
                  p4.constData(), p5.constData(), buffer);
    });
}

QString GetDefinition(const QString &key)
{
    const QByteArray k = key.toUtf8();
    return request<KeyExport>("DGetAStr",
                              [&](KeyExport fn, char **buffer) { return fn(k.constData(), buffer); });
}

QString GetFieldAssignments(const QString &key)
{
    const QByteArray k = key.toUtf8();
    return request<KeyExport>("DGetZuwSp",
                              [&](KeyExport fn, char **buffer) { return fn(k.constData(), buffer); });
}

DefinitionsLibraryHold::DefinitionsLibraryHold()
    : m_library(std::make_unique<QLibrary>(DefinitionsLibraryPath()))
{
    // A library that cannot be loaded is reported by the requests themselves.
    m_library->load();
}

DefinitionsLibraryHold::~DefinitionsLibraryHold()
{
    if (m_library->isLoaded())
        m_library->unload();
}
