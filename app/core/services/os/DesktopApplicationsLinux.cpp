// The desktop's default applications on Linux (and other Unix desktops that
// follow freedesktop.org).
#include <QtGlobal>

#if !defined(Q_OS_WIN)

#include "core/services/os/DesktopApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

namespace {

// A group of key=value lines of a mimeapps.list or a desktop file, as written
// (QSettings would read the lists' commas and escapes its own way).
using Group = QList<QPair<QString, QString>>;

// Collects the key=value pairs of one [name] group in file order, with both sides trimmed; an
// unreadable file or an absent group gives an empty list. Lines before the first header never
// count.
Group ReadGroup(const QString &path, const QString &name)
{
    Group group;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return group;
    bool inGroup = false;
    const QString header = QLatin1Char('[') + name + QLatin1Char(']');
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other header ends the collection, and a repeated header of the same name resumes
            // it, so both parts are gathered.
            inGroup = line == header;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // equals > 0 drops lines without '=' and lines with an empty key such as "=x".
        if (inGroup && equals > 0)
            group.append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return group;
}

// The first pair with the key wins. A missing key gives an empty string, which callers split into
// an empty list.
QString Value(const Group &group, const QString &key)
{
    for (const auto &[name, value] : group)
        if (name == key)
            return value;
    return {};
}

QString Folder(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? fallback : value;
}

// An unset or empty variable takes the fallback, and both are split at ':' with empty entries
// skipped: "/a::/b" gives ["/a", "/b"].
QStringList Folders(const char *variable, const QString &fallback)
{
    return Folder(variable, fallback).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QStringList ApplicationFolders()
{
    // XDG_DATA_HOME is one folder and is not split; it comes first, so the user's programs win
    // over the system's.
    QStringList folders{Folder("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))};
    folders += Folders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (QString &folder : folders)
        folder += QStringLiteral("/applications");
    return folders;
}

// The mimeapps.list files in the order they count: the user's settings before
// the system's, the desktop's own list before the common one in each folder.
QStringList MimeAppsLists()
{
    QStringList folders{Folder("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))};
    folders += Folders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    // With defaults and XDG_CURRENT_DESKTOP "KDE", the order starts ~/.config/kde-mimeapps.list,
    // ~/.config/mimeapps.list, /etc/xdg/kde-mimeapps.list, /etc/xdg/mimeapps.list.
    folders += ApplicationFolders();
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList lists;
    for (const QString &folder : folders) {
        for (const QString &desktop : desktops)
            lists << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        lists << folder + QStringLiteral("/mimeapps.list");
    }
    return lists;
}

// The desktop file of an id: "org.foo-viewer.desktop" may also stand in a
// sub-folder, "org/foo-viewer.desktop" ('-' separating the folders).
QString DesktopFile(const QString &id)
{
    // Each folder is tried in order. Within a folder, dashes turn into slashes one at a time from
    // the left: "a-b-c.desktop", then "a/b-c.desktop", then "a/b/c.desktop". The first existing
    // file wins, else the result is empty.
    for (const QString &folder : ApplicationFolders()) {
        QString relative = id;
        for (;;) {
            const QString path = folder + QLatin1Char('/') + relative;
            if (QFileInfo(path).isFile())
                return path;
            const qsizetype dash = relative.indexOf(QLatin1Char('-'));
            if (dash < 0)
                break;
            relative[dash] = QLatin1Char('/');
        }
    }
    return {};
}

// Resolves an id to a command for target. nullopt when no desktop file is found, when it is marked
// Hidden=true, when its Exec is empty or has an unclosed quote, or when its program cannot be
// found.
std::optional<DesktopApplication> Application(const QString &id, const QString &target)
{
    const QString path = DesktopFile(id);
    if (path.isEmpty())
        return std::nullopt;
    const Group entry = ReadGroup(path, QStringLiteral("Desktop Entry"));
    if (Value(entry, QStringLiteral("Hidden")) == QLatin1String("true"))
        return std::nullopt;
    QStringList command = DesktopCommand(Value(entry, QStringLiteral("Exec")), target);
    // Without the session bus there is no running instance to hand the
    // document to; the option would make the program end at once.
    command.removeAll(QStringLiteral("--unique"));
    if (command.isEmpty())
        return std::nullopt;
    const QString program = command.first();
    // A program given with a slash must be executable at that path; a bare name must be found on
    // the PATH.
    if (program.contains(QLatin1Char('/')) ? !QFileInfo(program).isExecutable()
                                           : QStandardPaths::findExecutable(program).isEmpty())
        return std::nullopt;
    // The name is the program's file name: "/usr/bin/viewer" gives "viewer".
    return DesktopApplication{QFileInfo(program).fileName(), command};
}

QString TypeOf(const QString &target)
{
    // http and https addresses map to the scheme-handler type that mimeapps.list uses for
    // browsers; anything else is typed by QMimeDatabase from its file name and content.
    const QUrl url(target);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return QStringLiteral("x-scheme-handler/") + scheme;
    return QMimeDatabase().mimeTypeForFile(target).name();
}

// Resolves the quoting of an Exec value into its words.
std::optional<QStringList> ExecWords(const QString &exec)
{
    // The escapes of every string value of a desktop file come first.
    QString text;
    // The first pass handles the string escapes every desktop-file value has. A lone backslash at
    // the end stays, and an unknown escape such as \" keeps its backslash for the second pass.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] != QLatin1Char('\\') || i + 1 == exec.size()) {
            text += exec[i];
            continue;
        }
        const QChar next = exec[++i];
        if (next == QLatin1Char('s'))
            text += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            text += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            text += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            text += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            text += QLatin1Char('\\');
        else
            text += QLatin1Char('\\') + next; // the Exec quoting's own escape
    }
    // The second pass splits at unquoted spaces and tabs. Inside quotes a backslash takes the next
    // character literally; outside quotes it is kept as text. A quote pair opens a word even when
    // it is empty.
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                quoted = false;
            } else if (ch == QLatin1Char('\\') && i + 1 < text.size()) {
                word += text[++i];
            } else {
                word += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (ch == QLatin1Char(' ') || ch == QLatin1Char('\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += ch;
            inWord = true;
        }
    }
    // An unclosed quote invalidates the whole value; DesktopCommand then returns an empty list.
    if (quoted)
        return std::nullopt;
    if (inWord)
        words << word;
    return words;
}

} // namespace

// Expands the field codes word by word. Exec "viewer --unique %U" with target "/tmp/a.pdf" gives
// ["viewer", "--unique", "/tmp/a.pdf"]. "app %i" gives ["app", target], because the %i word is
// dropped and the target is appended. A trailing '%' stays literal.
QStringList DesktopCommand(const QString &exec, const QString &target)
{
    const std::optional<QStringList> words = ExecWords(exec);
    if (!words || words->isEmpty())
        return {};
    QStringList command;
    bool targetGiven = false;
    for (const QString &word : *words) {
        QString expanded;
        bool onlyCodes = true;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word[i] != QLatin1Char('%') || i + 1 == word.size()) {
                expanded += word[i];
                onlyCodes = false;
                continue;
            }
            const QChar code = word[++i];
            if (code == QLatin1Char('%')) {
                expanded += QLatin1Char('%');
                onlyCodes = false;
            } else if (QStringLiteral("fFuU").contains(code)) {
                expanded += target;
                onlyCodes = false;
                targetGiven = true;
            }
            // %i, %c, %k and the deprecated codes stand for nothing we need.
        }
        // A word made only of dropped codes, or an empty quoted word, adds nothing; a word with
        // any other text keeps that text.
        if (!onlyCodes)
            command << expanded;
    }
    if (!targetGiven)
        command << target;
    return command;
}

// Searches every list for a "Default Applications" entry first and only then the "Added
// Associations". It returns the first id that Application can resolve and skips ids that fail.
// Only after both does it scan the installed desktop files.
std::optional<DesktopApplication> DefaultApplicationFor(const QString &target)
{
    const QString type = TypeOf(target);
    if (type.isEmpty())
        return std::nullopt;
    const QStringList lists = MimeAppsLists();
    // The user's choice first, then the programs added for the type.
    for (const QString &group : {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")}) {
        for (const QString &list : lists) {
            // Ids are separated by ';' and trimmed: "a.desktop; b.desktop;" gives two ids.
            const QStringList ids = Value(ReadGroup(list, group), type).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            for (const QString &id : ids)
                if (std::optional<DesktopApplication> application = Application(id.trimmed(), target))
                    return application;
        }
    }
    // Then any installed program that says it takes the type.
    for (const QString &folder : ApplicationFolders()) {
        // Scans every sub-folder recursively, in whatever order QDirIterator yields the entries.
        QDirIterator files(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QStringList types = Value(ReadGroup(path, QStringLiteral("Desktop Entry")), QStringLiteral("MimeType"))
                                          .split(QLatin1Char(';'), Qt::SkipEmptyParts);
            if (!types.contains(type))
                continue;
            // The relative path becomes an id again, "org/foo-viewer.desktop" giving
            // "org-foo-viewer.desktop". Application then resolves it through DesktopFile, which
            // searches all folders from the first.
            const QString id = QDir(folder).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (std::optional<DesktopApplication> application = Application(id, target))
                return application;
        }
    }
    return std::nullopt;
}

#endif // !Q_OS_WIN
