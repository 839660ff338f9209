#include "exchange/core/LibZip.h"

// The soname comes from the build, read from the library it found, so that a
// new version of the system's package needs no change here.
#ifndef DIDUD_LIBZIP_SONAME
#error "DIDUD_LIBZIP_SONAME must be set by the build"
#endif

LibZip::LibZip() : library(DIDUD_LIBZIP_SONAME) {}

const LibZip &LibZip::get()
{
    // Made once; a throw leaves it unmade, and the next call tries again.
    static const LibZip loaded;
    return loaded;
}
