# Speed of the crop editor on a long crop list (Google Benchmark), built only
# on request:
#   cmake -S . -B <dir> -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIDUD_BENCHMARKS=ON
#   cmake --build <dir> --target bench_crop_editor && <dir>/bin/bench_crop_editor
if(DIDUD_BENCHMARKS AND TARGET didudlib)
  find_package(benchmark REQUIRED)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(bench_crop_editor ${CMAKE_SOURCE_DIR}/tests/benchmarks/masterdata/bench_crop_editor.cpp)
  target_compile_options(bench_crop_editor PRIVATE ${DIDUD_WARNINGS})
  target_compile_definitions(bench_crop_editor PRIVATE DIDUD_BIN_DIR="${DIDUD_BIN_DIR}")
  target_link_libraries(bench_crop_editor PRIVATE didudlib Qt6::Test benchmark::benchmark)
  add_dependencies(bench_crop_editor Tabdef32)
  if(TARGET didud_databases)
    add_dependencies(bench_crop_editor didud_databases)
  endif()
endif()
