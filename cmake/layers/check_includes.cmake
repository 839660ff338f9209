# Checks that every source file under APP_DIR includes only what its layer may
# stand on; run by the build (cmake/layers.cmake) before anything compiles:
#   cmake -DAPP_DIR=<app folder> "-DMODULES=masterdata;records;..." -P check_includes.cmake
#
# The layers, bottom to top (a folder may include its own layer and those below):
#   core/data, core/services   the widget-free ground floor (didudcore)
#   <module>/core              a module's widget-free part (didudcore): the
#                              ground floor and the modules' widget-free parts
#   core/widgets               the widget kit every window stands on: app/core only
#   masterdata, records,       the windows (didudlib): anything but the shell;
#   reports, exchange          they may use each other
#   shell                      start-up, main window, dispatcher: anything
# That didudcore links Qt Core only is checked by the linker; this script
# checks the directions between the folders, which one include path allows.
cmake_minimum_required(VERSION 3.25)

if(NOT APP_DIR OR NOT MODULES)
  message(FATAL_ERROR "check_includes.cmake: APP_DIR and MODULES must be set")
endif()

set(modules ${MODULES})
set(project_roots core shell ${modules})

# The folder a path below APP_DIR belongs to, as a layer name.
function(layer_of relative out)
  string(REGEX MATCH "^[^/]+" top "${relative}")
  if(relative MATCHES "^core/(data|services)/")
    set(${out} ground PARENT_SCOPE)
  elseif(relative MATCHES "^core/widgets/")
    set(${out} kit PARENT_SCOPE)
  elseif(relative MATCHES "^core/")
    set(${out} core-other PARENT_SCOPE)
  elseif(top IN_LIST modules AND relative MATCHES "^[^/]+/core/")
    set(${out} module-core PARENT_SCOPE)
  elseif(top IN_LIST modules)
    set(${out} window PARENT_SCOPE)
  elseif(top STREQUAL "shell")
    set(${out} shell PARENT_SCOPE)
  else()
    set(${out} program PARENT_SCOPE)
  endif()
endfunction()

# Which layers each layer may include.
set(allowed_ground ground)
set(allowed_module-core ground module-core)
set(allowed_kit ground kit)
set(allowed_core-other ground kit)
set(allowed_window ground module-core kit window)
set(allowed_shell ground module-core kit window shell)
set(allowed_program ground module-core kit window shell)

file(GLOB_RECURSE sources RELATIVE ${APP_DIR} ${APP_DIR}/*.cpp ${APP_DIR}/*.h)
set(faults "")
foreach(source IN LISTS sources)
  layer_of("${source}" layer)
  file(STRINGS ${APP_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    string(REGEX MATCH "^[^/]+" root "${included}")
    if(NOT included MATCHES "/" OR NOT root IN_LIST project_roots)
      continue()
    endif()
    layer_of("${included}" target)
    if(NOT target IN_LIST allowed_${layer})
      string(APPEND faults "\n  ${source} (${layer}) includes ${included} (${target})")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the layers (see cmake/layers/check_includes.cmake):${faults}")
endif()
