// Tabdef32: the table-definitions library of didud.
//
// Four C functions answer, by key, the SQL statements, the definition lists and
// the control-to-field assignment lists of the program. All four follow the same
// length-then-fill protocol:
//   1. Call with *buf == NULL (or buf == NULL): the answer is built and its length
//      in bytes is returned (0 for an unknown key); nothing is written.
//   2. Allocate length + 1 bytes, point *buf at them and call again with the same
//      arguments: the answer and a terminating NUL (length + 1 bytes) are written
//      and the length is returned again. With an unknown key only the NUL is written.
// Texts are UTF-8. A null key or parameter counts as the empty text. Keys are
// compared exactly (whole text, same case). The library keeps no state and never
// allocates or frees memory for the caller; the caller owns every buffer.
#ifndef TABDEF32_H
#define TABDEF32_H

#include <stdint.h>

#if defined(_WIN32)
// The module definition file Tabdef32.def names the exports (and their ordinals).
#define TABDEF32_API
#else
#define TABDEF32_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// SQL statements; a1..a3 fill the statement's parameter places, a4 and a5 are never read.
TABDEF32_API int32_t DGetSqlDB(const char* key, const char* a1, const char* a2, const char* a3,
                               const char* a4, const char* a5, char** buf);

// Definition lists and fixed texts (grid columns, button icons, item lists, templates, ...).
TABDEF32_API int32_t DGetAStr(const char* key, char** buf);

// One item list (key GENAUSW); the second text is never read.
TABDEF32_API int32_t DGetMenuStruc(const char* key, const char* unused, char** buf);

// Control-to-field assignment lists (ZUW_... keys).
TABDEF32_API int32_t DGetZuwSp(const char* key, char** buf);

#ifdef __cplusplus
}
#endif

// Function pointer types for callers that bind the library at run time.
typedef int32_t (*DGetSqlDBFunc)(const char*, const char*, const char*, const char*, const char*,
                                 const char*, char**);
typedef int32_t (*DGetAStrFunc)(const char*, char**);
typedef int32_t (*DGetMenuStrucFunc)(const char*, const char*, char**);
typedef int32_t (*DGetZuwSpFunc)(const char*, char**);

#endif
