# Speed figures of the dataset layer and of the field record card's data
# (Google Benchmark), built only on request:
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIDUD_BENCHMARKS=ON
#   cmake --build build-bench --target bench_dataset && build-bench/bin/bench_dataset
# (add --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for
# medians on a busy machine).
if(DIDUD_BENCHMARKS)
  find_package(benchmark REQUIRED)
  # Every tests/benchmarks/bench_<name>.cpp is one Google Benchmark program.
  file(GLOB DIDUD_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/benchmarks/bench_*.cpp)
  foreach(source IN LISTS DIDUD_BENCH_SOURCES)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE ${DIDUD_WARNINGS})
    target_compile_definitions(${name} PRIVATE DIDUD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE didudlib benchmark::benchmark)
  endforeach()

  # The database of the field record card's benchmarks: a library that writes
  # it (carddb::write) and a tool that writes it to a given path,
  #   <build>/tools/didud_mkcarddb <database> [years [fields [records]]].
  find_package(SQLite3 REQUIRED)
  add_library(didud_carddb STATIC ${CMAKE_SOURCE_DIR}/tests/benchmarks/card_database.cpp)
  target_compile_options(didud_carddb PRIVATE ${DIDUD_WARNINGS})
  target_include_directories(didud_carddb PUBLIC ${CMAKE_SOURCE_DIR}/tests/benchmarks)
  target_link_libraries(didud_carddb PUBLIC SQLite::SQLite3)
  add_executable(didud_mkcarddb ${CMAKE_SOURCE_DIR}/tests/benchmarks/mkcarddb.cpp)
  target_compile_options(didud_mkcarddb PRIVATE ${DIDUD_WARNINGS})
  target_compile_definitions(didud_mkcarddb PRIVATE DIDUD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(didud_mkcarddb PRIVATE didud_carddb)
  set_target_properties(didud_mkcarddb PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

  target_link_libraries(bench_card_data PRIVATE didud_carddb)
  target_compile_definitions(bench_card_data PRIVATE DIDUD_DEFINITIONS_LIBRARY="$<TARGET_FILE:Tabdef32>")
  add_dependencies(bench_card_data Tabdef32)
  # The take-over lists the fields of a year through the definitions.
  target_compile_definitions(bench_take_over PRIVATE DIDUD_DEFINITIONS_LIBRARY="$<TARGET_FILE:Tabdef32>")
  add_dependencies(bench_take_over Tabdef32)

  # The import of a subsidy-application export: the transfer database the
  # build makes, the definitions, and the tests' writers of XML, shapefiles
  # and archives.
  target_compile_definitions(bench_andi_import PRIVATE
    DIDUD_DEFINITIONS_LIBRARY="$<TARGET_FILE:Tabdef32>" DIDUD_BIN_DIR="${DIDUD_BIN_DIR}")
  target_include_directories(bench_andi_import PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  # The program opens libzip when it needs it; the tests' archive writer calls it directly.
  target_link_libraries(bench_andi_import PRIVATE PkgConfig::LIBZIP)
  add_dependencies(bench_andi_import Tabdef32 didud_databases)
  # The lists of the export: the same transfer database and definitions.
  target_compile_definitions(bench_andi_lists PRIVATE
    DIDUD_DEFINITIONS_LIBRARY="$<TARGET_FILE:Tabdef32>" DIDUD_BIN_DIR="${DIDUD_BIN_DIR}")
  add_dependencies(bench_andi_lists Tabdef32 didud_databases didud_manual)
  # Its yardstick writes with libxlsxwriter itself, which the program opens only when it needs it.
  target_link_libraries(bench_andi_lists PRIVATE PkgConfig::XLSXWRITER)

  # The transfer of the imported fields into the crop plan: the transfer
  # database and the empty field-record database the build makes, and the
  # definitions (statements and the record template).
  target_compile_definitions(bench_andi_transfer PRIVATE
    DIDUD_DEFINITIONS_LIBRARY="$<TARGET_FILE:Tabdef32>" DIDUD_BIN_DIR="${DIDUD_BIN_DIR}")
  add_dependencies(bench_andi_transfer Tabdef32 didud_databases)
endif()
