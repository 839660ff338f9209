#include "core/services/DllFunc.h"

#include "core/services/struktur.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <cstdint>
#include <vector>

namespace {
struct LoadedExports;
}

// What one hold keeps: the file it loaded and its exports.
struct HeldDefinitionsLibrary {
    QString path;
    std::unique_ptr<QLibrary> library; // null when the file could not be loaded
    std::unique_ptr<LoadedExports> exports;
    HeldDefinitionsLibrary *outer = nullptr;
    ~HeldDefinitionsLibrary();
};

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

// The exports of one loaded library file, resolved once.
struct LoadedExports {
    SqlExport sql = nullptr;
    KeyExport definition = nullptr;
    KeyExport assignments = nullptr;

    explicit LoadedExports(QLibrary &library)
        : sql(reinterpret_cast<SqlExport>(library.resolve("DGetSqlDB")))
        , definition(reinterpret_cast<KeyExport>(library.resolve("DGetAStr")))
        , assignments(reinterpret_cast<KeyExport>(library.resolve("DGetZuwSp")))
    {
    }
};

// The holds alive, innermost first (one thread only: the interface's).
HeldDefinitionsLibrary *g_innermostHold = nullptr;

// The exports of a hold on the file `path`, or null when no hold keeps that
// file loaded. A request always names its file: a hold on another file
// (the path changed since it began) does not answer for it.
const LoadedExports *heldExports(const QString &path)
{
    for (const HeldDefinitionsLibrary *hold = g_innermostHold; hold; hold = hold->outer)
        if (hold->exports && hold->path == path)
            return hold->exports.get();
    return nullptr;
}

template <typename Fn, typename Call>
QString request(Fn LoadedExports::*exportMember, Call call)
{
    const QString path = DefinitionsLibraryPath();
    if (const LoadedExports *held = heldExports(path)) {
        Fn fn = held->*exportMember;
        return fn ? exchange([&](char **buffer) { return call(fn, buffer); }) : QString();
    }
    QLibrary library(path);
    if (!library.load())
        return {};
    QString answer;
    {
        const LoadedExports exports(library);
        if (Fn fn = exports.*exportMember)
            answer = exchange([&](char **buffer) { return call(fn, buffer); });
    }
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
    return request(&LoadedExports::sql, [&](SqlExport fn, char **buffer) {
        return fn(k.constData(), p1.constData(), p2.constData(), p3.constData(),
                  p4.constData(), p5.constData(), buffer);
    });
}

QString GetDefinition(const QString &key)
{
    const QByteArray k = key.toUtf8();
    return request(&LoadedExports::definition,
                   [&](KeyExport fn, char **buffer) { return fn(k.constData(), buffer); });
}

QString GetFieldAssignments(const QString &key)
{
    const QByteArray k = key.toUtf8();
    return request(&LoadedExports::assignments,
                   [&](KeyExport fn, char **buffer) { return fn(k.constData(), buffer); });
}

HeldDefinitionsLibrary::~HeldDefinitionsLibrary() = default;

DefinitionsLibraryHold::DefinitionsLibraryHold() : m_hold(std::make_unique<HeldDefinitionsLibrary>())
{
    m_hold->path = DefinitionsLibraryPath();
    // A hold inside another on the same file leaves the work to the outer
    // one: a second loading of the file would share the outer's handle, and
    // its unloading at the end would take the library from under the outer.
    // A library that cannot be loaded is reported by the requests
    // themselves: they find no hold for it and load it (and fail) one by one.
    auto library = heldExports(m_hold->path) ? nullptr : std::make_unique<QLibrary>(m_hold->path);
    if (library && library->load()) {
        m_hold->exports = std::make_unique<LoadedExports>(*library);
        m_hold->library = std::move(library);
    }
    m_hold->outer = g_innermostHold;
    g_innermostHold = m_hold.get();
}

DefinitionsLibraryHold::~DefinitionsLibraryHold()
{
    // Holds end in the reverse order of their start (they live on the stack).
    g_innermostHold = m_hold->outer;
    m_hold->exports.reset();
    if (m_hold->library)
        m_hold->library->unload();
}
