# The report templates ship beside the program: the reports read
# SchlagInfo.lrf and Uebersicht.lrf from the program folder on every run.
# tools/reports/make_templates.py lays them out; its output is committed.
set(DIDUD_REPORT_TEMPLATES
  ${CMAKE_SOURCE_DIR}/app/reports/templates/SchlagInfo.lrf
  ${CMAKE_SOURCE_DIR}/app/reports/templates/Uebersicht.lrf)
set(DIDUD_REPORT_TEMPLATE_OUTPUTS)
foreach(template IN LISTS DIDUD_REPORT_TEMPLATES)
  get_filename_component(name ${template} NAME)
  add_custom_command(
    OUTPUT ${DIDUD_BIN_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DIDUD_BIN_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${template} ${DIDUD_BIN_DIR}/${name}
    DEPENDS ${template}
    COMMENT "Placing the report template ${name} beside the program"
    VERBATIM)
  list(APPEND DIDUD_REPORT_TEMPLATE_OUTPUTS ${DIDUD_BIN_DIR}/${name})
endforeach()
add_custom_target(didud_report_templates ALL DEPENDS ${DIDUD_REPORT_TEMPLATE_OUTPUTS})
add_dependencies(didudlib didud_report_templates)
