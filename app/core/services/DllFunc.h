#pragma once
// Access to the definitions library. Every request loads the library by its
// absolute path in the program folder, asks it once for the answer's length
// and once for the answer, and unloads it again; nothing is cached, so a
// replaced library takes effect with the next request.

#include <QString>

#include <memory>

class QLibrary;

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
// action (a save into a hundred fields) do not each load and unload it. The
// requests still name the file, and a replaced library takes effect with the
// next action.
class DefinitionsLibraryHold {
public:
    DefinitionsLibraryHold();
    ~DefinitionsLibraryHold();
    DefinitionsLibraryHold(const DefinitionsLibraryHold &) = delete;
    DefinitionsLibraryHold &operator=(const DefinitionsLibraryHold &) = delete;

private:
    std::unique_ptr<QLibrary> m_library;
};
