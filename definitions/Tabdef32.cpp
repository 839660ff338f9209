// The four exports of the definitions library. Each builds its answer from the
// catalogues, copies it into the caller's buffer when one is given, and returns
// its length in bytes. No exception leaves a function: any failure answers 0.
#include "Tabdef32.h"

#include "catalogues.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

// A null text counts as the empty text.
std::string_view textOf(const char* text)
{
    return text != nullptr ? std::string_view(text) : std::string_view();
}

// Copies the answer and a NUL (length + 1 bytes) when the caller passes a buffer,
// and returns the answer's length in bytes.
int32_t deliver(std::string_view answer, char** buf)
{
    if (answer.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        answer = {};
    if (buf != nullptr && *buf != nullptr) {
        if (!answer.empty())
            std::memcpy(*buf, answer.data(), answer.size());
        (*buf)[answer.size()] = '\0';
    }
    return static_cast<int32_t>(answer.size());
}

// After a failure the caller gets the empty answer: result 0 and, with a buffer, a lone NUL.
int32_t fail(char** buf) noexcept
{
    if (buf != nullptr && *buf != nullptr)
        (*buf)[0] = '\0';
    return 0;
}

} // namespace

extern "C" int32_t DGetSqlDB(const char* key, const char* a1, const char* a2, const char* a3,
                             const char* /*a4*/, const char* /*a5*/, char** buf)
{
    try {
        const std::string answer =
            tabdef::sqlText(textOf(key), textOf(a1), textOf(a2), textOf(a3));
        return deliver(answer, buf);
    } catch (...) {
        return fail(buf);
    }
}

extern "C" int32_t DGetAStr(const char* key, char** buf)
{
    try {
        return deliver(tabdef::listText(textOf(key)), buf);
    } catch (...) {
        return fail(buf);
    }
}

extern "C" int32_t DGetMenuStruc(const char* key, const char* /*unused*/, char** buf)
{
    try {
        return deliver(tabdef::menuText(textOf(key)), buf);
    } catch (...) {
        return fail(buf);
    }
}

extern "C" int32_t DGetZuwSp(const char* key, char** buf)
{
    try {
        return deliver(tabdef::assignmentText(textOf(key)), buf);
    } catch (...) {
        return fail(buf);
    }
}
