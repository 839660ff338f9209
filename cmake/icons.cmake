# The button icons: Icons/<name>.png in the output folder for every icon name
# the button lists of the definitions library use (BTN... keys). A small tool
# of our own paints them as simple pictograms, so no artwork is taken from
# elsewhere; test_core checks that every listed icon is there.

find_package(Qt6 REQUIRED COMPONENTS Gui)

add_executable(didud_make_icons ${CMAKE_SOURCE_DIR}/tools/icons/make_icons.cpp)
target_compile_options(didud_make_icons PRIVATE ${DIDUD_WARNINGS})
target_link_libraries(didud_make_icons PRIVATE Qt6::Gui)
# A tool of the build, not of the program: keep it out of the output folder.
set_target_properties(didud_make_icons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(DIDUD_ICON_NAMES
  Andi Break Clear Close Delete Folder Gis Help Import New Rechner Save Show Trans Trn Vx Zf)
set(DIDUD_ICON_FILES)
foreach(icon IN LISTS DIDUD_ICON_NAMES)
  list(APPEND DIDUD_ICON_FILES ${DIDUD_BIN_DIR}/Icons/${icon}.png)
endforeach()

add_custom_command(
  OUTPUT ${DIDUD_ICON_FILES}
  # The tool's own leaks at exit (fonts, platform) are no concern of a build step.
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:didud_make_icons> ${DIDUD_BIN_DIR}/Icons ${DIDUD_ICON_NAMES}
  DEPENDS didud_make_icons
  COMMENT "Painting the button icons into Icons/"
  VERBATIM)

add_custom_target(didud_icons ALL DEPENDS ${DIDUD_ICON_FILES})

if(TARGET didud)
  add_dependencies(didud didud_icons)
endif()
foreach(test_target IN ITEMS test_core test_exchange)
  if(TARGET ${test_target})
    add_dependencies(${test_target} didud_icons)
  endif()
endforeach()
