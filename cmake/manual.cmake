# The info dialog's logo (bin/Icons/Rvm.jpg), the transfer window's background
# picture (bin/Icons/splash.jpg), the riparian-strip form's emblem
# (bin/Icons/Trn_Gr.jpg), the user manual (bin/Feldrahilfe.pdf) and the
# transfer window's manual (bin/A2CHilfe.pdf), all made at build time: the
# pictures drawn by a small Qt tool of ours, both manuals laid out by
# weasyprint from their HTML sources in docs/manual/.

find_package(Qt6 REQUIRED COMPONENTS Gui)

add_executable(didud_docgen ${CMAKE_SOURCE_DIR}/tools/docgen/docgen.cpp)
target_compile_options(didud_docgen PRIVATE ${DIDUD_WARNINGS})
target_link_libraries(didud_docgen PRIVATE Qt6::Gui)
set_target_properties(didud_docgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# The tool runs without a display; in sanitizer builds the leak checker would
# only report the platform libraries' one-time allocations.
set(DIDUD_DOCGEN_RUN ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
  $<TARGET_FILE:didud_docgen>)
set(DIDUD_MANUAL_HTML ${CMAKE_SOURCE_DIR}/docs/manual/Feldrahilfe.html)
set(DIDUD_MANUAL_CSS ${CMAKE_SOURCE_DIR}/docs/manual/handbuch.css)

add_custom_command(
  OUTPUT ${DIDUD_BIN_DIR}/Icons/Rvm.jpg
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIDUD_BIN_DIR}/Icons
  COMMAND ${DIDUD_DOCGEN_RUN} logo ${DIDUD_BIN_DIR}/Icons/Rvm.jpg
  DEPENDS didud_docgen
  COMMENT "Drawing the info dialog's logo Icons/Rvm.jpg"
  VERBATIM)

add_custom_command(
  OUTPUT ${DIDUD_BIN_DIR}/Icons/splash.jpg
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIDUD_BIN_DIR}/Icons
  COMMAND ${DIDUD_DOCGEN_RUN} splash ${DIDUD_BIN_DIR}/Icons/splash.jpg
  DEPENDS didud_docgen
  COMMENT "Drawing the transfer window's background Icons/splash.jpg"
  VERBATIM)

add_custom_command(
  OUTPUT ${DIDUD_BIN_DIR}/Icons/Trn_Gr.jpg
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIDUD_BIN_DIR}/Icons
  COMMAND ${DIDUD_DOCGEN_RUN} stream ${DIDUD_BIN_DIR}/Icons/Trn_Gr.jpg
  DEPENDS didud_docgen
  COMMENT "Drawing the riparian-strip form's emblem Icons/Trn_Gr.jpg"
  VERBATIM)

# Both manuals are laid out by WeasyPrint (Debian's weasyprint, installed by
# scripts/deps.sh): its paged-media rules keep a table row, an example and a
# heading with its first lines on one page, its tables take the page's width,
# and each PDF takes its title from its source's <title>. Both share one
# stylesheet, so that the two read alike. Pictures are found in the output
# folder.
find_program(DIDUD_WEASYPRINT weasyprint)
if(NOT DIDUD_WEASYPRINT)
  message(FATAL_ERROR "weasyprint renders the manuals: install it with scripts/deps.sh "
                      "(Debian package weasyprint)")
endif()
add_custom_command(
  OUTPUT ${DIDUD_BIN_DIR}/Feldrahilfe.pdf
  COMMAND ${DIDUD_WEASYPRINT} --quiet --stylesheet ${DIDUD_MANUAL_CSS} --base-url ${DIDUD_BIN_DIR}/
          ${DIDUD_MANUAL_HTML} ${DIDUD_BIN_DIR}/Feldrahilfe.pdf
  DEPENDS ${DIDUD_MANUAL_HTML} ${DIDUD_MANUAL_CSS} ${DIDUD_BIN_DIR}/Icons/Rvm.jpg
  COMMENT "Rendering the user manual Feldrahilfe.pdf"
  VERBATIM)

set(DIDUD_A2C_MANUAL_HTML ${CMAKE_SOURCE_DIR}/docs/manual/A2CHilfe.html)
add_custom_command(
  OUTPUT ${DIDUD_BIN_DIR}/A2CHilfe.pdf
  COMMAND ${DIDUD_WEASYPRINT} --quiet --stylesheet ${DIDUD_MANUAL_CSS} --base-url ${DIDUD_BIN_DIR}/
          ${DIDUD_A2C_MANUAL_HTML} ${DIDUD_BIN_DIR}/A2CHilfe.pdf
  DEPENDS ${DIDUD_A2C_MANUAL_HTML} ${DIDUD_MANUAL_CSS}
  COMMENT "Rendering the transfer window's manual A2CHilfe.pdf"
  VERBATIM)

add_custom_target(didud_manual ALL
  DEPENDS ${DIDUD_BIN_DIR}/Icons/Rvm.jpg ${DIDUD_BIN_DIR}/Icons/splash.jpg ${DIDUD_BIN_DIR}/Icons/Trn_Gr.jpg
          ${DIDUD_BIN_DIR}/Feldrahilfe.pdf ${DIDUD_BIN_DIR}/A2CHilfe.pdf)

if(TARGET didud)
  add_dependencies(didud didud_manual)
endif()
foreach(test_target IN ITEMS test_core test_exchange)
  if(TARGET ${test_target})
    add_dependencies(${test_target} didud_manual)
  endif()
endforeach()
