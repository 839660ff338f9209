// Test access to the built definitions library: it is loaded at run time by its
// absolute path and called through dlsym, exactly as the program binds it.
#pragma once

#include "../../definitions/Tabdef32.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tabdef_test {

inline const char* libraryPath()
{
    return DIDUD_BIN_DIR "/libTabdef32.so";
}

// One loaded instance of the library with its four functions resolved.
class Library {
public:
    Library()
    {
        handle_ = dlopen(libraryPath(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            const char* message = dlerror();
            error = message != nullptr ? message : "dlopen failed";
            return;
        }
        sqlDB = reinterpret_cast<DGetSqlDBFunc>(dlsym(handle_, "DGetSqlDB"));
        aStr = reinterpret_cast<DGetAStrFunc>(dlsym(handle_, "DGetAStr"));
        menuStruc = reinterpret_cast<DGetMenuStrucFunc>(dlsym(handle_, "DGetMenuStruc"));
        zuwSp = reinterpret_cast<DGetZuwSpFunc>(dlsym(handle_, "DGetZuwSp"));
    }
    ~Library()
    {
        if (handle_ != nullptr)
            dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool complete() const
    {
        return handle_ != nullptr && sqlDB != nullptr && aStr != nullptr && menuStruc != nullptr
               && zuwSp != nullptr;
    }

    DGetSqlDBFunc sqlDB = nullptr;
    DGetAStrFunc aStr = nullptr;
    DGetMenuStrucFunc menuStruc = nullptr;
    DGetZuwSpFunc zuwSp = nullptr;
    std::string error;

private:
    void* handle_ = nullptr;
};

// The library shared by all tests of this program (loaded once, closed at exit).
inline Library& library()
{
    static Library lib;
    return lib;
}

// Runs the length-then-fill protocol with `call(char**)`: a length query, then a
// fill into length + 1 bytes followed by a canary byte. Reports a changed canary,
// a missing NUL or a second length that differs from the first as test failures.
template <typename Call>
std::string fetch(Call call)
{
    char* none = nullptr;
    const int32_t length = call(&none);
    EXPECT_GE(length, 0);
    EXPECT_EQ(none, nullptr);
    if (length < 0)
        return {};
    constexpr char kCanary = '\x5A';
    std::vector<char> buffer(static_cast<std::size_t>(length) + 2, kCanary);
    char* data = buffer.data();
    const int32_t again = call(&data);
    EXPECT_EQ(again, length);
    EXPECT_EQ(data, buffer.data()) << "the buffer pointer must not change";
    EXPECT_EQ(buffer[static_cast<std::size_t>(length)], '\0');
    EXPECT_EQ(buffer[static_cast<std::size_t>(length) + 1], kCanary)
        << "wrote past length + 1 bytes";
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

inline std::string sql(const char* key, const char* a1 = "", const char* a2 = "",
                       const char* a3 = "", const char* a4 = "", const char* a5 = "")
{
    return fetch([&](char** buf) { return library().sqlDB(key, a1, a2, a3, a4, a5, buf); });
}

inline std::string list(const char* key)
{
    return fetch([&](char** buf) { return library().aStr(key, buf); });
}

inline std::string menu(const char* key, const char* unused = nullptr)
{
    return fetch([&](char** buf) { return library().menuStruc(key, unused, buf); });
}

inline std::string assignments(const char* key)
{
    return fetch([&](char** buf) { return library().zuwSp(key, buf); });
}

// A tiny splitter for the list grammar: a row ends with ';' (text after the last
// ';' is not a row), a field ends with '|'. Returns the fields of each row.
inline std::vector<std::vector<std::string>> splitRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    for (std::size_t end = text.find(';'); end != std::string::npos;
         start = end + 1, end = text.find(';', start)) {
        const std::string row = text.substr(start, end - start);
        std::vector<std::string> fields;
        std::size_t fieldStart = 0;
        for (std::size_t bar = row.find('|'); bar != std::string::npos;
             fieldStart = bar + 1, bar = row.find('|', fieldStart))
            fields.push_back(row.substr(fieldStart, bar - fieldStart));
        rows.push_back(fields);
    }
    return rows;
}

// The raw rows (text between the ';'), for rows without '|' fields.
inline std::vector<std::string> rawRows(const std::string& text)
{
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end = text.find(';'); end != std::string::npos;
         start = end + 1, end = text.find(';', start))
        rows.push_back(text.substr(start, end - start));
    return rows;
}

// Number of Unicode code points of a UTF-8 text.
inline std::size_t codePoints(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

} // namespace tabdef_test

#define REQUIRE_TABDEF()                                                                    \
    do {                                                                                    \
        ASSERT_TRUE(::tabdef_test::library().complete())                                    \
            << "cannot load " << ::tabdef_test::libraryPath() << ": "                       \
            << ::tabdef_test::library().error;                                              \
    } while (0)
