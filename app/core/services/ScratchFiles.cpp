// The program's own scratch files and folders: the journal that proves them
// the program's, their making, their commit and their removal.
#include "core/services/ScratchFiles.h"

#include "core/services/os/Platform.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The rights of a new file when there is none to take over: the owner reads
// and writes, everybody else reads (what a file saved by hand usually gets).
constexpr mode_t kNewFileMode = 0644;
constexpr char kMarkText[] = "Arbeitsordner von didud: wird vom Programm entfernt.\n";
constexpr char kJournalSuffix[] = ".journal";
// A journal is made under this suffix and gets its own only once it is
// locked: a cleaner never takes a journal being made for a dead one's.
constexpr char kNewJournalSuffix[] = ".neu";
// The links a chain may have before it counts as a loop (as the system's).
constexpr int kMaxLinks = 40;

std::function<void()> &stepHook()
{
    static std::function<void()> hook;
    return hook;
}

void step()
{
    if (stepHook())
        stepHook()();
}

int errorOr(int fallback)
{
    return errno != 0 ? errno : fallback;
}

QByteArray randomLetters(int count)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray text(count, '\0');
    for (char &c : text)
        c = letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
    return text;
}

QByteArray randomToken()
{
    return randomLetters(32);
}

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The clock file times are taken from: a thing made after this moment has a
// change time not earlier than it.
qint64 now()
{
    timespec time{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &time);
    return nanoseconds(time);
}

// ---------------------------------------------------------------- the journal

// Kinds of things written down. Upper case: made directly by the run (a file
// beside a target, a folder); lower case: made inside such a folder.
enum Kind : char {
    kBesideTarget = 'F',
    kListedFolder = 'D',
    kHelperFolder = 'H',
    kInnerFile = 'f',
    kInnerFolder = 'd',
    kInnerHelperFolder = 'h',
    kMark = 'm',
};

struct Item {
    quint64 id = 0;
    quint64 parent = 0;
    char kind = 0;
    QByteArray token;
    qint64 plannedAt = 0;
    QByteArray path; // absolute, as the system names it
    bool made = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool gone = false;
};

// This process's journal, held locked while the process lives. A forked
// child opens one of its own: the lock of the inherited one is the parent's.
class Journal {
public:
    // Never destroyed: a file written while the process ends still finds it.
    static Journal &own()
    {
        static Journal *const journal = [] {
            std::atexit([] { own().close(); });
            return new Journal;
        }();
        if (journal->pid_ != ::getpid())
            journal->reset();
        return *journal;
    }

    // A process that ends with nothing left to remove takes its journal
    // along; one with things left leaves it to the next run.
    void close()
    {
        if (handle_ < 0)
            return;
        if (live_ == 0)
            ::unlink(QFile::encodeName(name_).constData());
        ::close(handle_);
        handle_ = -1;
        opened_ = true; // nothing more is written down after this
    }

    QString fileName() const { return name_; }

    // Writes down a thing about to be made; synced, so that not even a power
    // cut can leave it made but not written down. Gives the item its id.
    //
    // A journal that takes no more (a full home folder) does not stop the
    // write: the user's file on another disk matters more. The thing is then
    // made unwritten; the run removes it itself, and after a kill it stays,
    // as nothing proves it the program's (its later lines name an id the
    // journal does not know, and are passed over).
    void plan(Item &item)
    {
        item.id = nextId_++;
        item.plannedAt = now();
        const QByteArray line = "P " + QByteArray::number(item.id) + ' ' + QByteArray::number(item.parent) + ' '
            + item.kind + ' ' + (item.token.isEmpty() ? QByteArray("-") : item.token) + ' '
            + QByteArray::number(item.plannedAt) + ' ' + item.path.toHex() + '\n';
        append(line, true);
        if (item.parent == 0)
            ++live_;
    }

    void made(Item &item, const struct stat &status)
    {
        item.made = true;
        item.device = status.st_dev;
        item.inode = status.st_ino;
        append("M " + QByteArray::number(item.id) + ' ' + QByteArray::number(quint64(item.device)) + ' '
                   + QByteArray::number(quint64(item.inode)) + '\n',
               false);
    }

    // The thing is gone, or no longer the program's to remove (moved over
    // its target). A journal with nothing left is emptied.
    void gone(quint64 id, bool topLevel)
    {
        if (id == 0)
            return;
        if (topLevel && live_ > 0 && --live_ == 0 && handle_ >= 0) {
            if (::ftruncate(handle_, 0) == 0)
                return;
        }
        append("G " + QByteArray::number(id) + '\n', false);
    }

private:
    // A new process (the first use, or a forked child): its journal is made
    // when it first writes something down.
    void reset()
    {
        if (handle_ >= 0)
            ::close(handle_); // the parent's: its lock stays the parent's
        handle_ = -1;
        pid_ = ::getpid();
        nextId_ = 1;
        live_ = 0;
        opened_ = false;
        name_.clear();
    }

    void open()
    {
        opened_ = true;
        const QString folder = ScratchJournalFolder();
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return;
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        for (int attempt = 0; attempt < 10 && handle_ < 0; ++attempt) {
            const QByteArray stem =
                QFile::encodeName(folder) + '/' + QByteArray::number(pid_) + '-' + randomLetters(8);
            const QByteArray making = stem + kNewJournalSuffix;
            const QByteArray final = stem + kJournalSuffix;
            const int handle =
                ::open(making.constData(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (handle < 0)
                return;
            if (::flock(handle, LOCK_EX) == 0 && ::rename(making.constData(), final.constData()) == 0) {
                handle_ = handle;
                name_ = QFile::decodeName(final);
            } else {
                // A cleaner took it for a dead one's meanwhile: another name.
                ::unlink(making.constData());
                ::close(handle);
            }
        }
    }

    bool append(const QByteArray &line, bool durable)
    {
        if (!opened_)
            open();
        if (handle_ < 0)
            return true; // no journal (no home folder): things are made unwritten
        // A line the disk took only in part is taken back: the journal holds
        // whole lines only, and the reason is the system's (a full disk, the
        // file-size limit).
        const off_t before = ::lseek(handle_, 0, SEEK_END);
        for (qsizetype done = 0; done < line.size();) {
            errno = 0;
            const ssize_t written = ::write(handle_, line.constData() + done, size_t(line.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                const int error = written < 0 && errno != 0 ? errno : ENOSPC;
                if (before >= 0)
                    (void)::ftruncate(handle_, before);
                errno = error;
                return false;
            }
            done += written;
        }
        if (durable) {
            if (const int error = Platform::SyncToDisk(handle_); error != 0) {
                errno = error;
                return false;
            }
        }
        step();
        return true;
    }

    int handle_ = -1;
    pid_t pid_ = 0;
    quint64 nextId_ = 1;
    int live_ = 0;
    bool opened_ = false;
    QString name_;
};

// ---------------------------------------------------------------- removal

enum class Outcome {
    Removed,  // it was the program's and is gone
    Settled,  // not there any more, or not the program's: nothing to do ever
    Failed,   // the program's, but the system refused to remove it (try later)
};

struct Fd {
    int handle = -1;
    explicit Fd(int h = -1) : handle(h) {}
    ~Fd()
    {
        if (handle >= 0)
            ::close(handle);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// A thing is made right after its line reached the disk; one born later
// than this after its line is somebody else's (a folder the user made under
// the same name after the run was killed), not ours.
constexpr qint64 kBornAfterItsLineAtMost = 60LL * 1000000000;

// Whether `status` is the thing `item` names: its very inode when it was
// written down as made; else (killed between being written down and made)
// an empty thing born just after it was written down.
bool isTheOne(const Item &item, const struct stat &status)
{
    if (item.made)
        return status.st_dev == item.device && status.st_ino == item.inode;
    const bool empty = S_ISDIR(status.st_mode) || status.st_size == 0;
    const qint64 born = nanoseconds(status.st_ctim);
    return empty && born >= item.plannedAt && born - item.plannedAt <= kBornAfterItsLineAtMost;
}

int unlinkAt(int folder, const QByteArray &name, int flags)
{
    if (::unlinkat(folder, name.constData(), flags) != 0)
        return errno;
    step();
    return 0;
}

// Removes everything in the folder `folder` that lies on `device` (but the
// entry `keep`), depth first, links as links; what lies on another file
// system mounted inside stays. False when something of the program's could
// not be removed.
bool removeTreeContents(int folder, dev_t device, const char *keep = nullptr)
{
    const int listing = ::dup(folder);
    if (listing < 0)
        return false;
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return false;
    }
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0
            && !(keep && std::strcmp(entry->d_name, keep) == 0))
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    bool all = true;
    for (const QByteArray &name : names) {
        struct stat status;
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || status.st_dev != device)
            continue;
        if (S_ISDIR(status.st_mode)) {
            const Fd inner(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat innerStatus;
            if (inner.handle < 0 || ::fstat(inner.handle, &innerStatus) != 0 || innerStatus.st_dev != device
                || innerStatus.st_ino != status.st_ino)
                continue;
            all = removeTreeContents(inner.handle, device) && all;
            const int error = unlinkAt(folder, name, AT_REMOVEDIR);
            all = all && (error == 0 || error == ENOENT || error == ENOTEMPTY || error == EBUSY);
        } else {
            const int error = unlinkAt(folder, name, 0);
            all = all && (error == 0 || error == ENOENT);
        }
    }
    return all;
}

// Removes the thing `item` names inside the folder `root` (open, on
// `device`), walking to it without following a link or leaving the device.
Outcome removeInside(int root, dev_t device, const QByteArray &rootPath, const Item &item)
{
    if (!item.path.startsWith(rootPath + '/'))
        return Outcome::Settled;
    const QList<QByteArray> segments = item.path.mid(rootPath.size() + 1).split('/');
    std::vector<std::unique_ptr<Fd>> walked;
    int folder = root;
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        auto next = std::make_unique<Fd>(
            ::openat(folder, segments.at(i).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status;
        if (next->handle < 0 || ::fstat(next->handle, &status) != 0 || status.st_dev != device)
            return Outcome::Settled;
        folder = next->handle;
        walked.push_back(std::move(next));
    }
    const QByteArray &name = segments.constLast();
    struct stat status;
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || status.st_dev != device
        || !isTheOne(item, status))
        return Outcome::Settled;
    int error = 0;
    if (item.kind == kInnerFile || item.kind == kMark) {
        if (!S_ISREG(status.st_mode))
            return Outcome::Settled;
        error = unlinkAt(folder, name, 0);
    } else {
        if (!S_ISDIR(status.st_mode))
            return Outcome::Settled;
        if (item.kind == kInnerHelperFolder) {
            const Fd inner(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat innerStatus;
            if (inner.handle < 0 || ::fstat(inner.handle, &innerStatus) != 0 || innerStatus.st_ino != status.st_ino
                || innerStatus.st_dev != device)
                return Outcome::Settled;
            if (!removeTreeContents(inner.handle, device))
                return Outcome::Failed;
        }
        error = unlinkAt(folder, name, AT_REMOVEDIR);
        // A folder the user put something into stays with it.
        if (error == ENOTEMPTY || error == EEXIST)
            return Outcome::Settled;
    }
    if (error == 0)
        return Outcome::Removed;
    return error == ENOENT ? Outcome::Settled : Outcome::Failed;
}

enum class Mark { Agrees, Gone, Foreign };

// Whether the mark in `root` tells the folder for the one of `token`: a
// mark holding the token, or the very mark the run made (killed before its
// text was in). A folder whose mark is gone (its removal was under way, the
// mark goes last) is told by its inode alone, and only its empty self is
// removed then.
Mark markOf(int root, const QByteArray &token, const Item *markItem)
{
    struct stat status;
    if (::fstatat(root, kScratchMarkName, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Mark::Gone : Mark::Foreign;
    if (!S_ISREG(status.st_mode))
        return Mark::Foreign;
    if (markItem && isTheOne(*markItem, status))
        return Mark::Agrees;
    const Fd mark(::openat(root, kScratchMarkName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (mark.handle < 0)
        return Mark::Foreign;
    char text[512];
    const ssize_t got = ::read(mark.handle, text, sizeof text);
    return got > 0 && !token.isEmpty() && QByteArray(text, int(got)).contains(token) ? Mark::Agrees : Mark::Foreign;
}

// Removes the folder `folder` (kind D or H) with the things of `inner`
// (written down inside it, in the order they were made): the things last
// made go first, the mark after them, the folder last.
Outcome removeFolder(const Item &folder, const std::vector<Item> &inner)
{
    const Fd parent(::open(folderOf(folder.path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.handle < 0)
        return Outcome::Settled;
    const QByteArray name = nameOf(folder.path);
    struct stat status;
    if (::fstatat(parent.handle, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode)
        || !isTheOne(folder, status))
        return Outcome::Settled;
    const Fd root(::openat(parent.handle, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat rootStatus;
    if (root.handle < 0 || ::fstat(root.handle, &rootStatus) != 0 || rootStatus.st_dev != status.st_dev
        || rootStatus.st_ino != status.st_ino)
        return Outcome::Settled;
    const Item *markItem = nullptr;
    for (const Item &item : inner)
        if (item.kind == kMark)
            markItem = &item;
    const Mark mark = markOf(root.handle, folder.token, markItem);
    if (mark == Mark::Foreign)
        return Outcome::Settled;

    bool failed = false;
    if (folder.kind == kHelperFolder) {
        // Everything in it but the mark, which goes last; without the mark
        // nothing but the empty folder.
        if (mark == Mark::Agrees) {
            failed = !removeTreeContents(root.handle, rootStatus.st_dev, kScratchMarkName);
            if (!failed)
                unlinkAt(root.handle, kScratchMarkName, 0);
        }
    } else if (mark == Mark::Agrees) {
        // The mark goes only after all the run made in the folder: a folder
        // without it holds nothing of the run's, and what is in it now is the
        // user's, though a name and a recycled inode may match a thing the
        // run made there once.
        for (auto it = inner.rbegin(); it != inner.rend(); ++it) {
            if (it->kind != kMark && !it->gone
                && removeInside(root.handle, rootStatus.st_dev, folder.path, *it) == Outcome::Failed)
                failed = true;
        }
        if (!failed) {
            if (markItem)
                removeInside(root.handle, rootStatus.st_dev, folder.path, *markItem);
            else if (::fstatat(root.handle, kScratchMarkName, &status, AT_SYMLINK_NOFOLLOW) == 0
                     && S_ISREG(status.st_mode))
                unlinkAt(root.handle, kScratchMarkName, 0);
        }
    }
    const int error = unlinkAt(parent.handle, name, AT_REMOVEDIR);
    if (failed)
        return Outcome::Failed;
    if (error == 0)
        return Outcome::Removed;
    // Not empty: something the run did not make is in it, and it stays.
    return error == ENOTEMPTY || error == EEXIST || error == ENOENT ? Outcome::Settled : Outcome::Failed;
}

// Removes a scratch file beside a target (kind F).
Outcome removeBesideTarget(const Item &item)
{
    const Fd parent(::open(folderOf(item.path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.handle < 0)
        return Outcome::Settled;
    const QByteArray name = nameOf(item.path);
    struct stat status;
    if (::fstatat(parent.handle, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)
        || !isTheOne(item, status))
        return Outcome::Settled;
    const int error = unlinkAt(parent.handle, name, 0);
    if (error == 0)
        return Outcome::Removed;
    return error == ENOENT ? Outcome::Settled : Outcome::Failed;
}

Outcome removeTopItem(const Item &item, const std::vector<Item> &inner)
{
    return item.kind == kBesideTarget ? removeBesideTarget(item) : removeFolder(item, inner);
}

// The things a journal names, by id.
std::map<quint64, Item> readJournal(int handle)
{
    QByteArray text;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::pread(handle, buffer, sizeof buffer, off_t(text.size()))) > 0)
        text.append(buffer, qsizetype(got));
    // A line without its end was cut short (a power cut while it was being
    // written): nothing was made after it, and its fields may name a path
    // or an inode cut down to another's. Only whole lines count.
    text.truncate(text.lastIndexOf('\n') + 1);
    std::map<quint64, Item> items;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        bool ok = true;
        if (fields.value(0) == "P" && fields.size() == 7) {
            Item item;
            item.id = fields.at(1).toULongLong(&ok);
            item.parent = ok ? fields.at(2).toULongLong(&ok) : 0;
            item.kind = fields.at(3).size() == 1 ? fields.at(3).at(0) : 0;
            item.token = fields.at(4) == "-" ? QByteArray() : fields.at(4);
            item.plannedAt = ok ? fields.at(5).toLongLong(&ok) : 0;
            item.path = QByteArray::fromHex(fields.at(6));
            if (ok && item.id != 0 && item.kind != 0 && item.path.startsWith('/'))
                items[item.id] = item;
        } else if (fields.value(0) == "M" && fields.size() == 4) {
            const auto found = items.find(fields.at(1).toULongLong());
            bool deviceOk = false;
            bool inodeOk = false;
            const quint64 device = fields.at(2).toULongLong(&deviceOk);
            const quint64 inode = fields.at(3).toULongLong(&inodeOk);
            if (found != items.end() && deviceOk && inodeOk) {
                found->second.made = true;
                found->second.device = dev_t(device);
                found->second.inode = ino_t(inode);
            }
        } else if (fields.value(0) == "G" && fields.size() == 2) {
            const auto found = items.find(fields.at(1).toULongLong());
            if (found != items.end())
                found->second.gone = true;
        }
    }
    return items;
}

// Removes what the dead journal `path` names; the journal goes when all is
// settled. Held locked meanwhile, so that two cleaners never share it.
void cleanJournal(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const Fd journal(::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (journal.handle < 0 || ::flock(journal.handle, LOCK_EX | LOCK_NB) != 0)
        return;
    // Only a journal this user's run wrote proves anything: one another user
    // owns, or could have changed, may name any file with its very inode.
    struct stat status;
    if (::fstat(journal.handle, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()
        || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 || status.st_nlink != 1)
        return;
    if (path.endsWith(QLatin1String(kNewJournalSuffix))) {
        ::unlink(name.constData()); // one whose maker died before it was used
        return;
    }
    const std::map<quint64, Item> items = readJournal(journal.handle);
    bool settled = true;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const Item &item = it->second;
        if (item.parent != 0 || item.gone)
            continue;
        std::vector<Item> inner;
        for (const auto &[id, candidate] : items)
            if (candidate.parent == item.id)
                inner.push_back(candidate);
        if (removeTopItem(item, inner) == Outcome::Failed)
            settled = false;
    }
    if (settled && ::unlink(name.constData()) == 0)
        step();
}

// The end of the chain of links at `path` (the path itself when it is no
// link); empty with errno ELOOP for a loop.
QString endOfLinks(const QString &wanted)
{
    QString current = QFileInfo(wanted).isAbsolute() ? wanted : QDir::currentPath() + u'/' + wanted;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        const QByteArray encoded = QFile::encodeName(current);
        struct stat status;
        if (::lstat(encoded.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(encoded.constData(), target, sizeof target);
        if (length <= 0)
            return current;
        const QString next = QFile::decodeName(QByteArray(target, qsizetype(length)));
        current = next.startsWith(u'/') ? next : QFileInfo(current).path() + u'/' + next;
    }
    errno = ELOOP;
    return {};
}

mode_t rightsFor(const QByteArray &target)
{
    struct stat info {};
    if (::stat(target.constData(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 07777;
    return kNewFileMode;
}

// The rename itself lives in the folder's entry: synced too, or a power cut
// may bring back the previous file (or none) after the program said done.
void syncFolderOf(const QByteArray &path)
{
    const int handle = ::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    Platform::SyncToDisk(handle);
    ::close(handle);
}

} // namespace

// ---------------------------------------------------------------- the API

struct ScratchFolder::Entry : Item {};

QString ScratchJournalFolder()
{
    const QString home = Platform::HomeFolder();
    if (home.isEmpty())
        return {};
    return home + QStringLiteral("/VORuzuv/Journal");
}

void SetAfterEachScratchStep(std::function<void()> hook)
{
    stepHook() = std::move(hook);
}

bool IsOwnFileName(const QString &name)
{
    return name.startsWith(QLatin1String(".didud-"), Qt::CaseInsensitive);
}

void RemoveLeftovers()
{
    const QString folder = ScratchJournalFolder();
    if (folder.isEmpty())
        return;
    const QString own = QFileInfo(Journal::own().fileName()).fileName();
    const QStringList names = QDir(folder).entryList(
        {QStringLiteral("*") + QLatin1String(kJournalSuffix), QStringLiteral("*") + QLatin1String(kNewJournalSuffix)},
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (name != own)
            cleanJournal(folder + u'/' + name);
    }
}

// ---- ScratchFile

ScratchFile::ScratchFile(const QString &wanted)
{
    RemoveLeftovers();
    errno = 0;
    target_ = endOfLinks(wanted);
    if (target_.isEmpty()) {
        error_ = errorOr(ELOOP);
        return;
    }
    const QFileInfo target(target_);
    const QByteArray stem = QFile::encodeName(target.path()) + "/." + QFile::encodeName(target.fileName()) + '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        Item item;
        item.kind = kBesideTarget;
        item.token = randomToken();
        item.path = stem + randomLetters(6);
        Journal::own().plan(item);
        errno = 0;
        const int handle = ::open(item.path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (handle < 0) {
            const int error = errorOr(EIO);
            Journal::own().gone(item.id, true);
            if (error == EEXIST)
                continue;
            error_ = error;
            return;
        }
        step();
        ::flock(handle, LOCK_EX);
        struct stat status;
        if (::fstat(handle, &status) == 0)
            Journal::own().made(item, status);
        handle_ = handle;
        id_ = item.id;
        path_ = QFile::decodeName(item.path);
        return;
    }
    error_ = EEXIST;
}

ScratchFile::~ScratchFile()
{
    discard();
}

void ScratchFile::discard()
{
    if (handle_ < 0)
        return;
    // Only the file this object made: one put at its name meanwhile stays.
    const QByteArray name = QFile::encodeName(path_);
    struct stat made;
    struct stat there;
    if (::fstat(handle_, &made) == 0 && ::lstat(name.constData(), &there) == 0 && made.st_dev == there.st_dev
        && made.st_ino == there.st_ino && ::unlink(name.constData()) == 0)
        step();
    ::close(handle_);
    handle_ = -1;
    Journal::own().gone(std::exchange(id_, 0), true);
}

int ScratchFile::commit()
{
    if (handle_ < 0)
        return error_ != 0 ? error_ : EBADF;
    const QByteArray scratch = QFile::encodeName(path_);
    const QByteArray target = QFile::encodeName(target_);
    errno = 0;
    int error = Platform::SyncToDisk(handle_);
    if (error == 0 && ::fchmod(handle_, rightsFor(target)) != 0)
        error = errorOr(EIO);
    // rename() replaces the target in one step: a reader sees the old file or
    // the new one, never a part.
    if (error == 0 && ::rename(scratch.constData(), target.constData()) != 0)
        error = errorOr(EIO);
    if (error != 0) {
        discard();
        return error;
    }
    step();
    // close() can report a write the sync did not (some network file
    // systems); the file is in place by then, so only a sync error counts.
    ::close(handle_);
    handle_ = -1;
    Journal::own().gone(std::exchange(id_, 0), true);
    syncFolderOf(target);
    return 0;
}

int ScratchFile::commitKeepingExisting()
{
    if (handle_ < 0)
        return error_ != 0 ? error_ : EBADF;
    const QByteArray scratch = QFile::encodeName(path_);
    const QByteArray target = QFile::encodeName(target_);
    errno = 0;
    int error = Platform::SyncToDisk(handle_);
    if (error == 0 && ::fchmod(handle_, kNewFileMode) != 0)
        error = errorOr(EIO);
    // link() never replaces: a file that another process placed meanwhile
    // stays. A file system without hard links takes the rename, after one
    // more look.
    if (error == 0 && ::link(scratch.constData(), target.constData()) != 0 && errno != EEXIST) {
        if (QFileInfo::exists(target_))
            error = 0;
        else if (::rename(scratch.constData(), target.constData()) != 0)
            error = errorOr(EIO);
    }
    discard();
    if (error == 0)
        syncFolderOf(target);
    return error;
}

// ---- ScratchFolder


ScratchFolder::ScratchFolder(const QString &wanted, Naming naming, Contents contents)
{
    RemoveLeftovers();
    const QString base = QFileInfo(QDir::cleanPath(wanted)).absoluteFilePath();
    auto folder = std::make_unique<Entry>();
    folder->kind = contents == Contents::Helper ? kHelperFolder : kListedFolder;
    folder->token = randomToken();
    error_ = EEXIST;
    for (int n = 0; n < 1000; ++n) {
        QString candidate;
        if (naming == Naming::RandomSuffix)
            candidate = base + QString::fromLatin1(randomLetters(6));
        else
            candidate = n == 0 ? base : QStringLiteral("%1_%2").arg(base).arg(n);
        folder->path = QFile::encodeName(candidate);
        struct stat status;
        if (::lstat(folder->path.constData(), &status) == 0)
            continue;
        Journal::own().plan(*folder);
        errno = 0;
        // mkdir fails on an existing name, so a folder made here is this
        // run's own even when another process takes a name at the same moment.
        if (::mkdir(folder->path.constData(), naming == Naming::RandomSuffix ? 0700 : 0777) != 0) {
            error_ = errorOr(EIO);
            Journal::own().gone(folder->id, true);
            if (error_ == EEXIST)
                continue;
            return;
        }
        step();
        error_ = 0;
        break;
    }
    if (error_ != 0)
        return;
    struct stat status;
    if (::lstat(folder->path.constData(), &status) == 0)
        Journal::own().made(*folder, status);
    folder_ = std::move(folder);
    path_ = QFile::decodeName(folder_->path);

    // The mark, holding the folder's token.
    Entry mark;
    mark.kind = kMark;
    mark.parent = folder_->id;
    mark.path = folder_->path + '/' + kScratchMarkName;
    Journal::own().plan(mark);
    errno = 0;
    // Held open and locked while the folder lives, and so is a scratch file:
    // a clean-up that goes by names and unheld locks (as versions before the
    // journal did, and may still do beside this one) leaves them alone.
    markHandle_ = ::open(mark.path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (markHandle_ >= 0) {
        step();
        ::flock(markHandle_, LOCK_EX);
        if (::fstat(markHandle_, &status) == 0)
            Journal::own().made(mark, status);
        entries_.push_back(mark);
        const QByteArray text = QByteArray(kMarkText) + folder_->token + '\n';
        errno = 0;
        if (::write(markHandle_, text.constData(), size_t(text.size())) == ssize_t(text.size())
            && Platform::SyncToDisk(markHandle_) == 0) {
            step();
            return;
        }
    }
    // Without its mark the folder is not made: a full disk, most likely.
    error_ = errorOr(EIO);
    const std::vector<Item> inner(entries_.begin(), entries_.end());
    removeFolder(*folder_, inner);
    Journal::own().gone(folder_->id, true);
    if (markHandle_ >= 0)
        ::close(std::exchange(markHandle_, -1));
    folder_.reset();
    entries_.clear();
    path_.clear();
}

ScratchFolder::~ScratchFolder()
{
    if (!folder_)
        return;
    const std::vector<Item> inner(entries_.begin(), entries_.end());
    if (removeFolder(*folder_, inner) != Outcome::Failed)
        Journal::own().gone(folder_->id, true);
    if (markHandle_ >= 0)
        ::close(markHandle_);
}

int ScratchFolder::makeFile(const QString &path)
{
    Entry entry;
    entry.kind = kInnerFile;
    entry.parent = folder_ ? folder_->id : 0;
    entry.path = QFile::encodeName(path);
    if (!folder_) {
        errno = EBADF;
        return -1;
    }
    Journal::own().plan(entry);
    errno = 0;
    const int handle = ::open(entry.path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (handle < 0)
        return -1;
    step();
    struct stat status;
    const int saved = errno;
    if (::fstat(handle, &status) == 0)
        Journal::own().made(entry, status);
    entries_.push_back(entry);
    errno = saved;
    return handle;
}

bool ScratchFolder::makeFolder(const QString &path, Contents contents)
{
    Entry entry;
    entry.kind = contents == Contents::Helper ? kInnerHelperFolder : kInnerFolder;
    entry.parent = folder_ ? folder_->id : 0;
    entry.path = QFile::encodeName(QDir::cleanPath(path));
    if (!folder_)
        return false;
    Journal::own().plan(entry);
    errno = 0;
    if (::mkdir(entry.path.constData(), 0777) != 0)
        return false;
    step();
    struct stat status;
    if (::lstat(entry.path.constData(), &status) == 0)
        Journal::own().made(entry, status);
    entries_.push_back(entry);
    return true;
}
