// A stand-in definitions library for the tests of definition access: it
// answers fixed texts, lacks the assignment export on purpose, and has one key
// whose second answer is longer than its first (a library that misbehaves).
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
int32_t answer(const char *text, char **buffer)
{
    const auto length = static_cast<int32_t>(std::strlen(text));
    if (buffer && *buffer)
        std::memcpy(*buffer, text, static_cast<size_t>(length) + 1);
    return length;
}
int g_calls = 0;
} // namespace

extern "C" __attribute__((visibility("default"))) int32_t DGetAStr(const char *key, char **buffer)
{
    if (!key)
        return 0;
    if (std::strcmp(key, "UMLAUT") == 0)
        return answer("D\xc3\xbcngername|;", buffer);
    if (std::strcmp(key, "GROWS") == 0) {
        // First call answers 3 bytes; the filling call claims 4 and must not
        // be trusted (nor may it write past what it was given).
        const bool fill = buffer && *buffer;
        if (!fill)
            return 3;
        std::memcpy(*buffer, "abc", 4);
        return 4;
    }
    if (std::strcmp(key, "COUNT") == 0) {
        // Counted once per request (on the filling call), in the library's
        // own memory: a library unloaded in between starts again from zero.
        if (buffer && *buffer)
            ++g_calls;
        return answer("x", buffer);
    }
    if (std::strcmp(key, "CALLS") == 0) {
        static char text[16];
        std::snprintf(text, sizeof text, "%d", g_calls);
        return answer(text, buffer);
    }
    return 0;
}

extern "C" __attribute__((visibility("default"))) int32_t DGetSqlDB(const char *key, const char *a1,
                                                                    const char *, const char *,
                                                                    const char *, const char *,
                                                                    char **buffer)
{
    if (key && std::strcmp(key, "ECHO") == 0)
        return answer(a1 ? a1 : "", buffer);
    return 0;
}
