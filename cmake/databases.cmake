# The databases the build leaves in the output folder:
#   bin/Feldra.db3         the empty template a new user copies (schema only)
#   bin/sample/Feldra.db3  the sample farm for trying the program and the tests
#   bin/AndiXml.db3        the transfer database of the subsidy-application
#                          import, with its filled crop catalogue; the program
#                          copies it into the data folder when none lies there
# All are made from the SQL text in data/ by a small tool of our own, so the
# build needs no sqlite3 command-line program; they are rebuilt whenever the
# SQL changes.

find_package(SQLite3 REQUIRED)

add_executable(didud_mkdb ${CMAKE_SOURCE_DIR}/tools/mkdb/mkdb.cpp)
target_compile_options(didud_mkdb PRIVATE ${DIDUD_WARNINGS})
target_link_libraries(didud_mkdb PRIVATE SQLite::SQLite3)
# A tool of the build, not of the program: keep it out of the output folder.
set_target_properties(didud_mkdb PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(DIDUD_SCHEMA_SQL ${CMAKE_SOURCE_DIR}/data/schema.sql)
set(DIDUD_SAMPLE_SQL ${CMAKE_SOURCE_DIR}/data/sample.sql)

add_custom_command(
  OUTPUT ${DIDUD_BIN_DIR}/Feldra.db3
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIDUD_BIN_DIR}
  COMMAND didud_mkdb ${DIDUD_BIN_DIR}/Feldra.db3 ${DIDUD_SCHEMA_SQL}
  DEPENDS didud_mkdb ${DIDUD_SCHEMA_SQL}
  COMMENT "Creating the empty field-record database Feldra.db3"
  VERBATIM)

add_custom_command(
  OUTPUT ${DIDUD_BIN_DIR}/sample/Feldra.db3
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIDUD_BIN_DIR}/sample
  COMMAND didud_mkdb ${DIDUD_BIN_DIR}/sample/Feldra.db3 ${DIDUD_SCHEMA_SQL} ${DIDUD_SAMPLE_SQL}
  DEPENDS didud_mkdb ${DIDUD_SCHEMA_SQL} ${DIDUD_SAMPLE_SQL}
  COMMENT "Creating the sample field-record database sample/Feldra.db3"
  VERBATIM)

set(DIDUD_ANDIXML_SQL ${CMAKE_SOURCE_DIR}/data/andixml.sql)
set(DIDUD_ANDIXML_KULTUR_SQL ${CMAKE_SOURCE_DIR}/data/andixml_kultur.sql)
add_custom_command(
  OUTPUT ${DIDUD_BIN_DIR}/AndiXml.db3
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIDUD_BIN_DIR}
  COMMAND didud_mkdb ${DIDUD_BIN_DIR}/AndiXml.db3 ${DIDUD_ANDIXML_SQL} ${DIDUD_ANDIXML_KULTUR_SQL}
  DEPENDS didud_mkdb ${DIDUD_ANDIXML_SQL} ${DIDUD_ANDIXML_KULTUR_SQL}
  COMMENT "Creating the transfer database AndiXml.db3"
  VERBATIM)

add_custom_target(didud_databases ALL
  DEPENDS ${DIDUD_BIN_DIR}/Feldra.db3 ${DIDUD_BIN_DIR}/sample/Feldra.db3 ${DIDUD_BIN_DIR}/AndiXml.db3)

# The program and every test that opens a database find them built.
foreach(program IN ITEMS didud didud-transfer)
  if(TARGET ${program})
    add_dependencies(${program} didud_databases)
  endif()
endforeach()
foreach(test_target IN ITEMS test_core test_core_data test_core_services test_core_widgets test_masterdata test_records test_reports test_exchange test_definitions)
  if(TARGET ${test_target})
    add_dependencies(${test_target} didud_databases)
  endif()
endforeach()
