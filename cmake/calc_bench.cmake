# The time from the call until the record card's workbook is open and cleared
# in LibreOffice Calc (tests/benchmarks/bench_calc.cpp), built with the other
# benchmarks on request:
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIDUD_BENCHMARKS=ON
#   cmake --build build-bench --target bench_calc && build-bench/bin/bench_calc
# It starts private offices of its own, like the tests, with the tests' helpers.
if(DIDUD_BENCHMARKS AND TARGET bench_calc)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
  target_include_directories(bench_calc PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(bench_calc PRIVATE PkgConfig::XLSXWRITER)
endif()
