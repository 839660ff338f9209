// Internal interface of the definitions library: the three catalogues behind the
// four exports. Nothing here is exported; the C functions live in Tabdef32.cpp.
#ifndef TABDEF_CATALOGUES_H
#define TABDEF_CATALOGUES_H

#include <string>
#include <string_view>

namespace tabdef {

// One constant text answered by key.
struct KeyedText {
    std::string_view key;
    std::string_view text;
};

// Linear scan in catalogue order; the first equal key decides. Empty when not found.
template <std::size_t N>
constexpr std::string_view findText(const KeyedText (&table)[N], std::string_view key)
{
    for (const KeyedText& entry : table) {
        if (entry.key == key)
            return entry.text;
    }
    return {};
}

// SQL statement of `key` with its parameter places filled (empty for an unknown key).
std::string sqlText(std::string_view key, std::string_view a1, std::string_view a2,
                    std::string_view a3);

// Definition list or fixed text of `key` (DGetAStr).
std::string_view listText(std::string_view key);

// Control-to-field assignment list of `key` (DGetZuwSp).
std::string_view assignmentText(std::string_view key);

// Item list of `key` (DGetMenuStruc).
std::string_view menuText(std::string_view key);

} // namespace tabdef

#endif
