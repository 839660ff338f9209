#pragma once
// The program's own scratch files and folders, in one place: made, held,
// written down, committed and removed here.
//
// What must stay true: the program removes only what it can prove it made
// itself, and nothing it made stays for good.
//
//  - Before a scratch file or folder is made, the process writes it down in a
//    journal of its own (path and a random token), synced to the disk; once
//    it is made, its device and inode follow. A folder also gets a mark file
//    holding the token. A file or folder made inside such a folder is written
//    down the same way, so the folder's removal knows which files are its own.
//  - Each process holds its journal locked while it lives. A journal nobody
//    holds belongs to a process that ended without tidying up (killed, a
//    power cut); RemoveLeftovers, run before every new scratch file or
//    folder, removes what that journal names, and only while path, device,
//    inode and (for a folder) the token in its mark still match. A name alone
//    is never proof.
//  - Removing never follows a link, never crosses into another file system
//    mounted inside, and never takes a file nobody wrote down: a file the user
//    added to a scratch folder stays, and with it the folder.
//  - A thing written down but killed before it was made (no device and inode
//    yet) is empty: it is removed when it is still empty and born after it
//    was written down.
//  - A journal that takes no more (a full home folder) never stops a write:
//    the thing is made unwritten, removed by its run, and after a kill left
//    alone, as nothing proves it the program's.
//
// The journals live in the user's parameter area (~/VORuzuv/Journal), one
// file per process.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// A file beside `target` (".<name>.XXXXXX", on the same disk, so that the
// last step is a rename) that the caller fills through handle() and then
// commits over the target. When `target` is a link, or a chain of links, the
// scratch file lies beside the file the chain ends in, and that file is
// replaced: a link stays a link. Removed when the object goes unless
// committed.
class ScratchFile {
public:
    explicit ScratchFile(const QString &target);
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    // 0 when the scratch file was made; else the system's error number.
    int error() const { return error_; }
    int handle() const { return handle_; }
    const QString &path() const { return path_; }
    // The file it replaces: the end of the chain of links at the target.
    const QString &target() const { return target_; }

    // Syncs the scratch file, gives it the rights of the file it replaces
    // (or the usual ones of a new file) and moves it over the target in one
    // step. 0 when the file is in place; else the error number, and the
    // scratch file is removed.
    int commit();
    // As commit, but a file of the target's name (also one placed meanwhile)
    // is never replaced: then it stays, the scratch file goes, and the
    // result is 0 too.
    int commitKeepingExisting();
    // Removes the scratch file now (a writer that failed).
    void discard();

private:
    QString target_;
    QString path_;
    int handle_ = -1;
    int error_ = 0;
    quint64 id_ = 0;
};

// A folder made by one run for itself, removed with what it made in it when
// the object goes. A folder that existed before is never used: a fresh,
// unique name beside it is taken instead. Its path is absolute.
class ScratchFolder {
public:
    enum class Naming {
        NumberedSibling, // `wanted`, or when that exists "<wanted>_<n>"
        RandomSuffix,    // `wanted` followed by six random letters or digits
    };
    enum class Contents {
        Listed, // only the files and folders made through makeFile/makeFolder are its own
        Helper, // handed to another program (the office, a library) that fills it
                // as it likes: everything in it on its own disk is the run's
    };
    // The error number is kept in error() when no folder can be made.
    explicit ScratchFolder(const QString &wanted, Naming naming = Naming::NumberedSibling,
                           Contents contents = Contents::Listed);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    int error() const { return error_; }
    const QString &path() const { return path_; }

    // Makes the file `path` (below this folder, its parent folder made
    // already) for writing: never over one that exists, never through a
    // link. The open handle, or -1 with errno set.
    int makeFile(const QString &path);
    // Makes the folder `path` below this one (its parent made already); with
    // Contents::Helper, what another program puts into it is the run's too.
    // True when made.
    bool makeFolder(const QString &path, Contents contents = Contents::Listed);

private:
    struct Entry;
    QString path_;
    int error_ = 0;
    std::unique_ptr<Entry> folder_; // as written down; null when none was made
    std::vector<Entry> entries_;    // made inside, in the order they were made
    int markHandle_ = -1;           // the mark, held locked while the folder lives
};

// The name of the mark in every scratch folder; an archive entry or any
// other file of that name is never written by the program.
inline constexpr char kScratchMarkName[] = ".didud-arbeitsordner";

// Whether `name` (one segment of a path) is named like one of the program's
// own files in a scratch folder (the mark, in any case of its letters).
bool IsOwnFileName(const QString &name);

// Removes what processes that ended without tidying up left behind (see
// above). Cheap when there is nothing to do; runs before every scratch file
// and folder is made.
void RemoveLeftovers();

// The folder of the journals.
QString ScratchJournalFolder();

// For tests: `step` is called after every step on the disk (a journal line,
// a file or folder made or removed, a commit); a test ends the process there.
void SetAfterEachScratchStep(std::function<void()> step);
