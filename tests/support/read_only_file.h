#pragma once
// Makes a file one that this process may read but not write, for as long as
// the object lives, the way a user meets it: a database copied from a CD, a
// file of another user, a write-protected share.
//
// Permission bits do not stop root (the tests run as root in CI), so the
// file is also marked immutable where the file system and the process's
// rights allow it; both are undone at the end. usable() tells whether the
// file really cannot be opened for writing (a folder: whether no file can be
// made in it); a test skips when it can.

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString &path) : path_(path)
    {
        permissions_ = QFile::permissions(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther
                                        | (QFileInfo(path).isDir() ? QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                                         | QFileDevice::ExeOther
                                                                   : QFileDevice::Permissions()));
        immutable_ = setImmutable(true);
        if (QFileInfo(path).isDir()) {
            usable_ = !QFile(path + QStringLiteral("/.probe")).open(QIODevice::NewOnly | QIODevice::WriteOnly);
            QFile::remove(path + QStringLiteral("/.probe"));
            return;
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        usable_ = fd < 0;
        if (fd >= 0)
            ::close(fd);
    }
    ~ReadOnlyFile()
    {
        if (immutable_)
            setImmutable(false);
        QFile::setPermissions(path_, permissions_);
    }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool usable() const { return usable_; }

private:
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString path_;
    QFileDevice::Permissions permissions_;
    bool immutable_ = false;
    bool usable_ = false;
};
