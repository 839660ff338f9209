#pragma once
// libzip, opened the first time the subsidy export is unpacked or a workbook
// is copied (LoadedLibrary.h says why it is not linked). Only the functions
// the program calls are taken; a call names the library's own function:
//   const LibZip &lib = LibZip::get();
//   zip_t *archive = lib.zip_open(path, ZIP_RDONLY, &error);

#include "exchange/core/LoadedLibrary.h"

#include <zip.h>

class LibZip {
public:
    // Loads the library on the first call and returns the same functions
    // ever after. Throws ExchangeError when the library cannot be loaded or
    // lacks a function; the next call tries again.
    static const LibZip &get();

    const LoadedLibrary library;
    DIDUD_LOADED_FUNCTION(zip_close);
    DIDUD_LOADED_FUNCTION(zip_discard);
    DIDUD_LOADED_FUNCTION(zip_error_code_zip);
    DIDUD_LOADED_FUNCTION(zip_error_fini);
    DIDUD_LOADED_FUNCTION(zip_error_init);
    DIDUD_LOADED_FUNCTION(zip_error_init_with_code);
    DIDUD_LOADED_FUNCTION(zip_error_set);
    DIDUD_LOADED_FUNCTION(zip_error_strerror);
    DIDUD_LOADED_FUNCTION(zip_error_to_data);
    DIDUD_LOADED_FUNCTION(zip_fclose);
    DIDUD_LOADED_FUNCTION(zip_file_add);
    DIDUD_LOADED_FUNCTION(zip_file_get_error);
    DIDUD_LOADED_FUNCTION(zip_file_get_external_attributes);
    DIDUD_LOADED_FUNCTION(zip_fopen_index);
    DIDUD_LOADED_FUNCTION(zip_fread);
    DIDUD_LOADED_FUNCTION(zip_get_error);
    DIDUD_LOADED_FUNCTION(zip_get_name);
    DIDUD_LOADED_FUNCTION(zip_get_num_entries);
    DIDUD_LOADED_FUNCTION(zip_open);
    DIDUD_LOADED_FUNCTION(zip_open_from_source);
    DIDUD_LOADED_FUNCTION(zip_source_buffer);
    DIDUD_LOADED_FUNCTION(zip_source_free);
    DIDUD_LOADED_FUNCTION(zip_source_function_create);
    DIDUD_LOADED_FUNCTION(zip_stat_index);
    DIDUD_LOADED_FUNCTION(zip_stat_init);

private:
    LibZip();
};
