# The helper that opens the record card's workbook in LibreOffice Calc ships
# beside the program: the program (and the tests) run it from their own folder
# with the system's Python.
set(DIDUD_CALC_HELPER ${CMAKE_SOURCE_DIR}/app/core/services/calc_workbook.py)
add_custom_command(
  OUTPUT ${DIDUD_BIN_DIR}/calc_workbook.py
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIDUD_BIN_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DIDUD_CALC_HELPER} ${DIDUD_BIN_DIR}/calc_workbook.py
  DEPENDS ${DIDUD_CALC_HELPER}
  COMMENT "Placing calc_workbook.py beside the program"
  VERBATIM)
add_custom_target(didud_calc_helper ALL DEPENDS ${DIDUD_BIN_DIR}/calc_workbook.py)
add_dependencies(didudcore didud_calc_helper)
