# Checks that the widget-free library names no symbol of Qt's widgets or
# painting, not even as a parameter type: run by the build after didudcore is
# archived (cmake/layers.cmake):
#   cmake -DNM=<nm> -DLIBRARY=<libdidudcore.a> -P check_widget_free.cmake
# Linking Qt Core only catches a widget that is used; this also catches one
# that is merely passed along (a QWidget * owner in a core declaration).
cmake_minimum_required(VERSION 3.25)

if(NOT NM OR NOT LIBRARY)
  message(FATAL_ERROR "check_widget_free.cmake: NM and LIBRARY must be set")
endif()
execute_process(COMMAND ${NM} -C ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "check_widget_free.cmake: ${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]*(QWidget|QDialog|QApplication|QGuiApplication|QPainter|QPixmap|QAction)[^\n]*"
       faults "${symbols}")
if(faults)
  list(REMOVE_DUPLICATES faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The widget-free library names widget symbols:\n  ${text}")
endif()
