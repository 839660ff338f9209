# The layers of app/ (cmake/layers/check_includes.cmake says which folder may
# include which): checked whenever a source changes, before the libraries
# compile, so that an include against the layers is a build error. The
# symbols of didudcore are checked for widgets where it is made
# (app/CMakeLists.txt).
if(TARGET didudcore)
  file(GLOB_RECURSE DIDUD_LAYER_SOURCES CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/app/*.h)
  set(DIDUD_LAYER_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/layers/check_includes.cmake)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
    COMMAND ${CMAKE_COMMAND} -DAPP_DIR=${CMAKE_SOURCE_DIR}/app "-DMODULES=${DIDUD_MODULES}"
            -P ${DIDUD_LAYER_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.checked
    DEPENDS ${DIDUD_LAYER_SOURCES} ${DIDUD_LAYER_SCRIPT}
    COMMENT "Checking the includes against the layers"
    VERBATIM)
  add_custom_target(didud_layers DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)
  add_dependencies(didudcore didud_layers)
endif()
