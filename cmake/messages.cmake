# The message texts ship beside the program: the program and the tests read
# Message.ini from their own folder.
set(DIDUD_MESSAGE_FILE ${CMAKE_SOURCE_DIR}/app/Message.ini)
add_custom_command(
  OUTPUT ${DIDUD_BIN_DIR}/Message.ini
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIDUD_BIN_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${DIDUD_MESSAGE_FILE} ${DIDUD_BIN_DIR}/Message.ini
  DEPENDS ${DIDUD_MESSAGE_FILE}
  COMMENT "Placing Message.ini beside the program"
  VERBATIM)
add_custom_target(didud_message_file ALL DEPENDS ${DIDUD_BIN_DIR}/Message.ini)
add_dependencies(didudcore didud_message_file)
