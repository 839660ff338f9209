# didud_soname(<variable> <name> <files...>): the SONAME of the shared library
# lib<name>.so among <files> (the paths pkg-config resolved), read from the
# file itself. The program opens libraries it needs late by this name, so a
# new soname of the system's package needs no change in the code.
function(didud_soname variable name)
  set(file "")
  foreach(candidate IN LISTS ARGN)
    if(candidate MATCHES "/lib${name}\\.so(\\.[0-9]+)*$")
      set(file ${candidate})
      break()
    endif()
  endforeach()
  if(NOT file)
    message(FATAL_ERROR "didud_soname: no shared library lib${name} among: ${ARGN}")
  endif()
  if(NOT CMAKE_READELF)
    message(FATAL_ERROR "didud_soname: readelf is needed to read the soname of ${file}")
  endif()
  execute_process(COMMAND ${CMAKE_READELF} -d ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
  # binutils and LLVM both print "Library soname: [libzip.so.4]".
  if(NOT result EQUAL 0 OR NOT dynamic MATCHES "Library soname: \\[([^]\n]+)\\]")
    message(FATAL_ERROR "didud_soname: ${file} names no soname")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
