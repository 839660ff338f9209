#pragma once
// ZIP files the tests write themselves, entry by entry, with libzip (the
// includer links libzip; didudcore brings it). Names are written exactly as
// given, so an archive can hold what a careful unpacker must refuse:
// "../x", "..\\x", "/abs/x", "C:/x", links.
//
//     ZipBuilder()
//         .file("276031234567890.xml", xml)
//         .directory("geometrien/")
//         .file("geometrien/teilschlaege.shp", shp, ZipBuilder::Stored)
//         .symlink("link", "/etc")
//         .write(path);

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zip.h>

#include <sys/stat.h>

#include <vector>

class ZipBuilder {
public:
    enum Compression { Deflated, Stored };

    // A file entry with `content`. A name ending in "/" or "\\" makes an
    // entry that unpackers take for a folder.
    ZipBuilder &file(const QString &name, const QByteArray &content, Compression compression = Deflated)
    {
        entries_.push_back({name.toUtf8(), content, Kind::File, compression});
        return *this;
    }

    // A folder entry; "/" is added to the name when it lacks one.
    ZipBuilder &directory(const QString &name)
    {
        entries_.push_back({name.toUtf8(), {}, Kind::Directory, Stored});
        return *this;
    }

    // An entry marked as a Unix symbolic link to `target` (the mode in the
    // upper half of the external attributes, the target as its content).
    ZipBuilder &symlink(const QString &name, const QString &target)
    {
        entries_.push_back({name.toUtf8(), target.toUtf8(), Kind::Link, Stored});
        return *this;
    }

    // Writes the archive to `path`, replacing a file there; false when libzip
    // refuses anything.
    bool write(const QString &path) const
    {
        QFile::remove(path);
        int error = 0;
        zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &error);
        if (!zip)
            return false;
        for (const Entry &entry : entries_) {
            zip_int64_t index = -1;
            if (entry.kind == Kind::Directory) {
                index = zip_dir_add(zip, entry.name.constData(), ZIP_FL_ENC_UTF_8);
            } else {
                // The builder outlives zip_close, which reads the buffers.
                zip_source_t *source = zip_source_buffer(zip, entry.content.constData(),
                                                         static_cast<zip_uint64_t>(entry.content.size()), 0);
                if (source) {
                    index = zip_file_add(zip, entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
                    if (index < 0)
                        zip_source_free(source);
                }
            }
            if (index < 0) {
                zip_discard(zip);
                return false;
            }
            const zip_int32_t method = entry.compression == Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
            if (entry.kind != Kind::Directory
                && zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), method, 0) != 0) {
                zip_discard(zip);
                return false;
            }
            if (entry.kind == Kind::Link
                && zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                                    zip_uint32_t(S_IFLNK | 0777) << 16)
                    != 0) {
                zip_discard(zip);
                return false;
            }
        }
        return zip_close(zip) == 0;
    }

private:
    enum class Kind { File, Directory, Link };
    struct Entry {
        QByteArray name;
        QByteArray content;
        Kind kind;
        Compression compression;
    };
    std::vector<Entry> entries_;
};
