# The program's windows expose their Designer components (fmMain->cbWJahr,
# frame->dbgGrid), so their headers include the generated ui_*.h. Programs and
# tests that link didudlib find those headers through this include folder.
if(TARGET didudlib)
  get_target_property(DIDUD_LIB_AUTOGEN didudlib AUTOGEN_BUILD_DIR)
  if(NOT DIDUD_LIB_AUTOGEN)
    set(DIDUD_LIB_AUTOGEN ${CMAKE_BINARY_DIR}/app/didudlib_autogen)
  endif()
  target_include_directories(didudlib INTERFACE ${DIDUD_LIB_AUTOGEN}/include)
endif()
