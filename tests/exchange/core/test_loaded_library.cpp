// libzip and libxlsxwriter are opened when first needed: a library that is
// missing, or that lacks a function, is told to the user in German, naming
// the library, with the loader's own text, instead of ending the program.
#include "exchange/core/AndiExchange.h"
#include "exchange/core/LibXlsxWriter.h"
#include "exchange/core/LibZip.h"
#include "exchange/core/LoadedLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text of the ExchangeError that `action` throws; fails the test when it throws none.
template <typename Action>
std::string ErrorOf(Action action)
{
    try {
        action();
    } catch (const ExchangeError &error) {
        return error.what();
    }
    ADD_FAILURE() << "no ExchangeError";
    return {};
}

// The loader's text, which the message ends with in brackets.
std::string LoaderText(const std::string &message)
{
    const size_t open = message.find(". [");
    if (open == std::string::npos || message.back() != ']')
        return {};
    return message.substr(open + 3, message.size() - open - 4);
}

TEST(LoadedLibrary, AMissingLibraryIsNamedWithWhatToDo)
{
    const std::string text = ErrorOf([] { LoadedLibrary missing("libdidud-nirgends.so.7"); });
    EXPECT_TRUE(text.starts_with("Die Programmbibliothek libdidud-nirgends.so.7 konnte nicht geladen "
                                 "werden. Bitte das Programm neu installieren (scripts/run.sh installiert "
                                 "die nötigen Pakete). ["))
        << text;
    // The loader's reason follows in brackets (in the system's language).
    EXPECT_NE(LoaderText(text).find("libdidud-nirgends.so.7"), std::string::npos) << text;
}

TEST(LoadedLibrary, AMissingFunctionIsNamedWithItsLibrary)
{
    const std::string text = ErrorOf([] { LibZip::get().library.symbol("zip_nirgends"); });
    EXPECT_TRUE(text.starts_with("Der Programmbibliothek libzip.so")) << text;
    EXPECT_NE(text.find(" fehlt die Funktion zip_nirgends. Bitte das Programm neu installieren"),
              std::string::npos)
        << text;
    EXPECT_NE(LoaderText(text).find("zip_nirgends"), std::string::npos) << text;
}

TEST(LoadedLibrary, TheSonamesTheBuildFoundAreLoaded)
{
    // The exchange tests write and read real archives and workbooks through
    // these; this names the library when its soname was read wrongly.
    EXPECT_NO_THROW(LibZip::get());
    EXPECT_NO_THROW(LibXlsxWriter::get());
}

} // namespace
