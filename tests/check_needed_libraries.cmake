# Fails when one of PROGRAMS names libzip or libxlsxwriter among its needed
# libraries: both are opened when first used (app/exchange/core/LoadedLibrary.h),
# and linked again they would be loaded and relocated at every start.
#   cmake -DREADELF=<readelf> "-DPROGRAMS=<program>;<program>" -P check_needed_libraries.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT READELF OR NOT PROGRAMS)
  message(FATAL_ERROR "check_needed_libraries.cmake: READELF and PROGRAMS must be set")
endif()

set(faults "")
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${READELF} -d ${program} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
  string(REGEX MATCHALL "Shared library: \\[[^]\n]+\\]" needed "${dynamic}")
  # A program that names no Qt Core was not read at all: no pass by accident.
  if(NOT result EQUAL 0 OR NOT needed MATCHES "libQt6Core")
    message(FATAL_ERROR "check_needed_libraries.cmake: cannot read the needed libraries of ${program}")
  endif()
  foreach(entry IN LISTS needed)
    if(entry MATCHES "\\[(lib(zip|xlsxwriter)\\.so[^]]*)\\]")
      string(APPEND faults "\n  ${program} needs ${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Libraries opened on first use are linked again, which slows every start:${faults}")
endif()
message(STATUS "Neither libzip nor libxlsxwriter is a needed library of: ${PROGRAMS}")
