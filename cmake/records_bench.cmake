# Speed of the field record card as a window (Google Benchmark), built only on
# request:
#   cmake -S . -B <dir> -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIDUD_BENCHMARKS=ON
#   cmake --build <dir> --target bench_card_window && <dir>/bin/bench_card_window
# Every tests/benchmarks/records/bench_<name>.cpp is one program; they work on
# the generated database of tests/benchmarks/card_database.h.
if(DIDUD_BENCHMARKS AND TARGET didudlib)
  find_package(benchmark REQUIRED)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  file(GLOB DIDUD_RECORDS_BENCH_SOURCES CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tests/benchmarks/records/bench_*.cpp)
  foreach(source IN LISTS DIDUD_RECORDS_BENCH_SOURCES)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE ${DIDUD_WARNINGS})
    target_compile_definitions(${name} PRIVATE DIDUD_BIN_DIR="${DIDUD_BIN_DIR}"
                                               DIDUD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE didudlib didud_carddb Qt6::Test benchmark::benchmark)
    add_dependencies(${name} Tabdef32)
  endforeach()
endif()
