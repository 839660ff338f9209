#pragma once
// Access to the definitions library. Every request loads the library by its
// absolute path in the program folder, asks it once for the answer's length
// and once for the answer, and unloads it again; nothing is cached, so a
// replaced library takes effect with the next request.

#include <QString>

#include <memory>

struct HeldDefinitionsLibrary;

// The SQL text of a definition key, parameters filled in by the library.
QString GetSql(const QString &key, const QString &a1 = {}, const QString &a2 = {},
               const QString &a3 = {}, const QString &a4 = {}, const QString &a5 = {});
// A definition list or fixed text.
QString GetDefinition(const QString &key);
// A control-to-field assignment list.
QString GetFieldAssignments(const QString &key);

// The file the three functions load. Empty means the default: the
// platform's file name of the library in the program folder.
void SetDefinitionsLibraryPath(const QString &path);
QString DefinitionsLibraryPath();

// Keeps the library loaded while it lives, so that the many requests of one
// action (a save into a hundred fields) do not each load and unload it: the
// library is loaded and its exports looked up once, and every request of the
// action that names the same file uses them. A request naming another file
// loads that one itself, and the library is unloaded when the hold ends, so a
// replaced library takes effect with the next action.
class DefinitionsLibraryHold {
public:
    DefinitionsLibraryHold();
    ~DefinitionsLibraryHold();
    DefinitionsLibraryHold(const DefinitionsLibraryHold &) = delete;
    DefinitionsLibraryHold &operator=(const DefinitionsLibraryHold &) = delete;

private:
    std::unique_ptr<HeldDefinitionsLibrary> m_hold;
};
