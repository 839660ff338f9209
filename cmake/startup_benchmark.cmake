# The start-up benchmark (tests/benchmarks/startup.sh): built only with
# -DDIDUD_BENCHMARKS=ON. Its programs and database land in
# <build>/bench-startup, away from the program folder.
if(DIDUD_BENCHMARKS AND TARGET didudlib AND TARGET didud_mkdb)
  set(DIDUD_BENCH_STARTUP_DIR ${CMAKE_BINARY_DIR}/bench-startup)

  add_executable(didud_startup_probe ${CMAKE_SOURCE_DIR}/tests/benchmarks/startup_probe.cpp)
  target_compile_options(didud_startup_probe PRIVATE ${DIDUD_WARNINGS})
  target_link_libraries(didud_startup_probe PRIVATE didudlib)

  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(didud_minimal_window ${CMAKE_SOURCE_DIR}/tests/benchmarks/minimal_window.cpp)
  target_compile_options(didud_minimal_window PRIVATE ${DIDUD_WARNINGS})
  target_link_libraries(didud_minimal_window PRIVATE Qt6::Widgets)

  add_executable(didud_form_window ${CMAKE_SOURCE_DIR}/tests/benchmarks/form_window.cpp)
  target_compile_options(didud_form_window PRIVATE ${DIDUD_WARNINGS})
  target_link_libraries(didud_form_window PRIVATE Qt6::Widgets)
  set_target_properties(didud_form_window PROPERTIES
    AUTOUIC ON AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/app/forms)

  set_target_properties(didud_startup_probe didud_minimal_window didud_form_window PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${DIDUD_BENCH_STARTUP_DIR})
  add_dependencies(didud_startup_probe Tabdef32)

  add_custom_command(
    OUTPUT ${DIDUD_BENCH_STARTUP_DIR}/Feldra.db3
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DIDUD_BENCH_STARTUP_DIR}
    COMMAND didud_mkdb ${DIDUD_BENCH_STARTUP_DIR}/Feldra.db3 ${CMAKE_SOURCE_DIR}/data/schema.sql
            ${CMAKE_SOURCE_DIR}/tests/benchmarks/startup_big.sql
    DEPENDS didud_mkdb ${CMAKE_SOURCE_DIR}/data/schema.sql ${CMAKE_SOURCE_DIR}/tests/benchmarks/startup_big.sql
    COMMENT "Creating the start-up benchmark database"
    VERBATIM)
  add_custom_target(didud_startup_db DEPENDS ${DIDUD_BENCH_STARTUP_DIR}/Feldra.db3)
  add_dependencies(didud_startup_probe didud_startup_db didud_manual)
  if(TARGET didud_icons)
    add_dependencies(didud_startup_probe didud_icons)
  endif()
endif()
