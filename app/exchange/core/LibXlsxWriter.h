#pragma once
// libxlsxwriter, opened the first time a workbook is written
// (LoadedLibrary.h says why it is not linked). Only the functions the
// program calls are taken; a call names the library's own function:
//   const LibXlsxWriter &lib = LibXlsxWriter::get();
//   lxw_workbook *workbook = lib.workbook_new(path);

#include "exchange/core/LoadedLibrary.h"

#include <xlsxwriter.h>

class LibXlsxWriter {
public:
    // Loads the library on the first call and returns the same functions
    // ever after. Throws ExchangeError when the library cannot be loaded or
    // lacks a function; the next call tries again.
    static const LibXlsxWriter &get();

    const LoadedLibrary library;
    DIDUD_LOADED_FUNCTION(format_set_align);
    DIDUD_LOADED_FUNCTION(format_set_bg_color);
    DIDUD_LOADED_FUNCTION(format_set_bold);
    DIDUD_LOADED_FUNCTION(format_set_border);
    DIDUD_LOADED_FUNCTION(format_set_font_color);
    DIDUD_LOADED_FUNCTION(format_set_font_name);
    DIDUD_LOADED_FUNCTION(format_set_font_size);
    DIDUD_LOADED_FUNCTION(format_set_num_format);
    DIDUD_LOADED_FUNCTION(format_set_text_wrap);
    DIDUD_LOADED_FUNCTION(format_set_unlocked);
    DIDUD_LOADED_FUNCTION(lxw_strerror);
    DIDUD_LOADED_FUNCTION(lxw_worksheet_write_single_row);
    DIDUD_LOADED_FUNCTION(workbook_add_format);
    DIDUD_LOADED_FUNCTION(workbook_add_worksheet);
    DIDUD_LOADED_FUNCTION(workbook_close);
    DIDUD_LOADED_FUNCTION(workbook_define_name);
    DIDUD_LOADED_FUNCTION(workbook_new);
    DIDUD_LOADED_FUNCTION(workbook_new_opt);
    DIDUD_LOADED_FUNCTION(worksheet_fit_to_pages);
    DIDUD_LOADED_FUNCTION(worksheet_insert_image_opt);
    DIDUD_LOADED_FUNCTION(worksheet_merge_range);
    DIDUD_LOADED_FUNCTION(worksheet_protect);
    DIDUD_LOADED_FUNCTION(worksheet_set_column);
    DIDUD_LOADED_FUNCTION(worksheet_set_column_pixels);
    DIDUD_LOADED_FUNCTION(worksheet_set_landscape);
    DIDUD_LOADED_FUNCTION(worksheet_set_margins);
    DIDUD_LOADED_FUNCTION(worksheet_set_paper);
    DIDUD_LOADED_FUNCTION(worksheet_set_row);
    DIDUD_LOADED_FUNCTION(worksheet_write_blank);
    DIDUD_LOADED_FUNCTION(worksheet_write_formula_num);
    DIDUD_LOADED_FUNCTION(worksheet_write_formula_str);
    DIDUD_LOADED_FUNCTION(worksheet_write_number);
    DIDUD_LOADED_FUNCTION(worksheet_write_string);

private:
    LibXlsxWriter();
};
