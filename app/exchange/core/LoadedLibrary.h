#pragma once
// A shared library opened on first use instead of being linked.
//
// libzip and libxlsxwriter are needed only to import a subsidy export or to
// write its lists, but linked, they (and libcrypto, libminizip and the others
// they pull in) are loaded and relocated at every start of the program, some
// milliseconds each time. Opened here the first time a function is needed,
// they cost nothing until then, and stay loaded for the rest of the run.
//
// Every function is taken with the type of its declaration in the library's
// own header (DIDUD_LOADED_FUNCTION), so that a call that does not match the
// library's signature is a compile error, as it is when linked.

#include <QString>

class LoadedLibrary {
public:
    // Opens the library by its soname (dlopen, RTLD_NOW | RTLD_LOCAL): every
    // symbol it needs is bound now, so that a broken installation shows here
    // and not halfway through writing a file. Throws ExchangeError naming
    // the library when it cannot be loaded.
    explicit LoadedLibrary(const char *soname);
    // The library is never closed: the functions taken from it are kept for
    // the rest of the run.
    ~LoadedLibrary() = default;
    LoadedLibrary(const LoadedLibrary &) = delete;
    LoadedLibrary &operator=(const LoadedLibrary &) = delete;

    // The address of the function `name`; throws ExchangeError naming the
    // library and the function when the library lacks it.
    void *symbol(const char *name) const;

    template <typename Function>
    Function function(const char *name) const
    {
        return reinterpret_cast<Function>(symbol(name));
    }

private:
    QString soname_;
    void *handle_ = nullptr;
};

// A member `name` of a struct holding a LoadedLibrary member `library`
// (declared before it): the function of that name, looked up when the
// struct is made, with the type of its declaration in the library's header.
#define DIDUD_LOADED_FUNCTION(name) const decltype(&::name) name = library.function<decltype(&::name)>(#name)
