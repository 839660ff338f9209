#pragma once
// File services the windows share: the lock test before an export overwrites a
// file, opening a document or folder with the desktop's default program, running
// a program with an optional wait, and letting pending events be processed.

#include "core/services/Messages.h"

#include <QEventLoop>
#include <QString>

#include <functional>

// False when the file does not exist or is free. Otherwise shows
// "Datei <path> gesperrt!" (kind F) once and returns true; the caller then skips
// its write. On Linux a file counts as locked when it cannot be opened for
// reading and writing, when another open file holds a byte-range lock on it,
// when an office suite's ".~lock.<name>#" stands beside it, or when another
// program holds it open for writing (among the processes whose open files may
// be inspected; Platform.h says what stays unseen).
bool IsFileLocked(const QString &path);

// Message 20 naming what could not be opened: below the message's own text the
// path, and then `reason`, which says why and what the user can do about it.
void ShowCannotOpen(const QString &path, const QString &reason, MessageKind kind = MessageKind::Info);

// Opens a document or folder (a folder in the file manager) with the desktop's
// default program. When the path does not exist, message 20 (kind H) naming
// it, with `whenMissing` as what to do (by default only that it is missing);
// when the desktop cannot open it, message 20 naming it with the desktop's
// reason (no opener, no program for the type) and what to install.
void TryOpenDocument(const QString &path, const QString &whenMissing = {});

// The manual's file name in the program folder.
inline constexpr const char *kManualFileName = "Feldrahilfe.pdf";

// Opens folder + "Feldrahilfe.pdf" with the desktop's program for PDF files,
// through the document opener below; message 20 (kind H) when the file is
// missing or no program can open it. Does not wait for the viewer.
void OpenManual(const QString &folder);

// Opens a web address with the desktop's browser, but only an absolute http or
// https address: anything else (a program's path, a file, an empty text) opens
// nothing. Shows nothing either way; returns whether the desktop opened it,
// and else, in `errorText`, why not and what to install.
bool OpenWebAddress(const QString &address, QString *errorText = nullptr);

// Runs a program, or opens a document with its default program, with the given
// parameters (program only). With wait, keeps the interface responsive until the
// program ends or the application quits. On failure shows the system's error text
// (kind F). Returns whether it worked: the program started (and, when waited for,
// ended normally with exit code 0), or the desktop accepted the document.
// Needs no window; a window that owns the request calls ShellOpenAndWait
// (core/widgets/OsServices.h).
bool RunOrOpen(bool wait, const QString &file, const QString &parameters = {});

// Why a file could not be written, in words for the user, from the system's
// error number (a full disk, missing rights, a write-protected medium, ...).
QString FileWriteErrorText(int errorNumber);

// Processes pending events when counter is a multiple of interval (an interval of
// 0 counts as 1).
void ProcessMessagesEvery(qint64 counter, quint8 interval,
                          QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// Opens a document or folder; false (with a reason) when it could not.
using DocumentOpener = std::function<bool(const QString &path, QString *errorText)>;

// Replaces the document opener (the desktop by default); returns the previous
// one. An empty opener restores the desktop's.
DocumentOpener SetDocumentOpener(DocumentOpener opener);

// Installs a document opener for the lifetime of the object (tests record the
// documents so instead of starting programs).
class ScopedDocumentOpener {
public:
    explicit ScopedDocumentOpener(DocumentOpener opener)
        : previous_(SetDocumentOpener(std::move(opener)))
    {
    }
    ~ScopedDocumentOpener() { SetDocumentOpener(std::move(previous_)); }
    ScopedDocumentOpener(const ScopedDocumentOpener &) = delete;
    ScopedDocumentOpener &operator=(const ScopedDocumentOpener &) = delete;

private:
    DocumentOpener previous_;
};
