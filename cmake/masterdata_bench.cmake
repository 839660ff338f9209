# Speed of the master-data windows (Google Benchmark), built only on request:
#   cmake -S . -B <dir> -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIDUD_BENCHMARKS=ON
#   cmake --build <dir> --target bench_crop_editor && <dir>/bin/bench_crop_editor
# Every tests/benchmarks/masterdata/bench_<name>.cpp is one program: the crop
# editor on a long list, and the crop list import beside plain sqlite3.
if(DIDUD_BENCHMARKS AND TARGET didudlib)
  find_package(benchmark REQUIRED)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  file(GLOB DIDUD_MASTERDATA_BENCH_SOURCES CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tests/benchmarks/masterdata/bench_*.cpp)
  foreach(source IN LISTS DIDUD_MASTERDATA_BENCH_SOURCES)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE ${DIDUD_WARNINGS})
    target_compile_definitions(${name} PRIVATE DIDUD_BIN_DIR="${DIDUD_BIN_DIR}")
    target_link_libraries(${name} PRIVATE didudlib Qt6::Test benchmark::benchmark)
    add_dependencies(${name} Tabdef32)
    if(TARGET didud_databases)
      add_dependencies(${name} didud_databases)
    endif()
  endforeach()
endif()
