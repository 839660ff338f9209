# Speed figures of the dataset layer (Google Benchmark), built only on request:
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
endif()
