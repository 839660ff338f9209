#pragma once
// Every file the program writes is either there whole or not written at all.
//
// A file is written into a scratch file beside it (ScratchFiles.h: on the
// same disk, so the last step is a rename, and written down as the
// program's own, so that one a killed run leaves is removed later), every
// write is checked, the data is synced to the disk (a full disk or a lost
// network share may show only then) and only then does the scratch file
// replace the target in one step. A failure at any point removes the scratch
// file and leaves the previous file, or none, as it was. A link, or a chain
// of links, stays: the file it ends in is the one replaced.

#include <QByteArray>
#include <QString>

enum class ExistingFile {
    Replace, // a file of that name is replaced
    Keep,    // a file of that name (also one placed meanwhile) stays as it is
};

// Writes `bytes` as the file `path`. 0 when the file stands there whole (with
// ExistingFile::Keep also when a file of that name was there already); else
// the system's error number, and nothing changed.
int WriteFileWhole(const QString &path, const QByteArray &bytes, ExistingFile existing = ExistingFile::Replace);

// The error of a failed write in German: the file, why (from the error
// number: a full disk, the file-size limit, missing rights, ...), what to do,
// and that an earlier file of that name stays as it was.
QString FileWriteFailedText(const QString &path, int errorNumber);

// What the user can do about a failed write with that error number.
QString FileWriteAdvice(int errorNumber);

// The error number to tell for a write that failed without one (a writer
// that keeps none): EFBIG when the process runs under a limit of file sizes,
// the likely cause then; else `errorNumber` as it is.
int LikelyWriteError(int errorNumber);
