#include "exchange/core/LibXlsxWriter.h"

// The soname comes from the build, read from the library it found, so that a
// new version of the system's package needs no change here.
#ifndef DIDUD_XLSXWRITER_SONAME
#error "DIDUD_XLSXWRITER_SONAME must be set by the build"
#endif

LibXlsxWriter::LibXlsxWriter() : library(DIDUD_XLSXWRITER_SONAME) {}

const LibXlsxWriter &LibXlsxWriter::get()
{
    // Made once; a throw leaves it unmade, and the next call tries again.
    static const LibXlsxWriter loaded;
    return loaded;
}
