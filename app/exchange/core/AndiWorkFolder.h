#pragma once
// The folders a run makes for itself (the work folder the export is
// unpacked into, the pdf step's scratch folder), their removal at the end of
// the run, and the removal of those that killed runs left behind.
//
// What must stay true: from the moment a run has made such a folder until
// the last byte of it is gone, a later run can tell it for one of ours and
// removes it once no living run holds it; a folder it cannot tell for ours
// (one the user made) is never touched.

#include <QString>

#include <functional>
#include <memory>

// The mark a run puts into a folder it makes for itself: a file
// ".didud-arbeitsordner" that the run holds locked while it lives. A run
// ended from outside (killed, a power cut) leaves the folder behind with a
// mark nobody holds; a later run removes such folders, and never one
// without the mark: a folder the user made has none.
class FolderMark {
public:
    explicit FolderMark(const QString &folder);
    ~FolderMark();
    FolderMark(const FolderMark &) = delete;
    FolderMark &operator=(const FolderMark &) = delete;

private:
    int m_handle = -1;
};

// The hidden name a marked folder is given beside itself before its
// contents go (".didud-entfernen-<name>", "_<n>" added when taken): from
// then on the name tells the folder for ours, also once the mark inside has
// gone with the rest.
inline constexpr char kRemovalPrefix[] = ".didud-entfernen-";

// Removes the marked folder `folder` of this run with all it holds: renamed
// first to its removal name, then emptied (links removed as links, nothing
// outside touched, the mark last), then removed itself. When it cannot be
// renamed it is emptied in place, the mark last. `afterEachStep` is called
// after every rename and removal on the disk (a test stops the run there).
// What cannot be removed stays without a word.
void RemoveMarkedFolder(const QString &folder, const std::function<void()> &afterEachStep = {});

// Removes the folders directly below `parent` (those whose names match the
// wildcard `nameFilter`, empty: all) that carry a mark no running run holds,
// and every folder there under the removal name (kRemovalPrefix) whose mark
// is gone or held by no one: the leftovers of runs killed while removing.
// Links are not followed; what cannot be removed stays without a word.
void RemoveLeftoverFolders(const QString &parent, const QString &nameFilter = {});

// Removes the files in `folder` matching the wildcard `nameFilter` that no
// running run holds (HoldScratchFile): scratch files of killed runs.
void RemoveLeftoverFiles(const QString &folder, const QString &nameFilter);
// Holds the open scratch file `handle` for this run until it is closed, so
// that RemoveLeftoverFiles of another run leaves it alone.
bool HoldScratchFile(int handle);

// A folder made by one run, removed with its contents when the object goes
// (RemoveMarkedFolder), and only then: a folder that existed before is never
// used and never removed (a fresh, unique name beside it is taken instead).
// It carries the run's mark (FolderMark). Its path is absolute, also when
// it was asked for by a relative one.
class WorkFolder {
public:
    enum class Naming {
        NumberedSibling, // `wanted`, or when that exists "<wanted>_<n>"
        RandomSuffix,    // `wanted` followed by six random letters or digits
    };
    // Throws ExchangeError when no folder can be created.
    explicit WorkFolder(const QString &wanted, Naming naming = Naming::NumberedSibling);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;
    const QString &path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<FolderMark> m_mark;
};
