# The master-data window tests drive real widgets with QTest input (offscreen).
if(TARGET test_masterdata)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  target_link_libraries(test_masterdata PRIVATE Qt6::Test)
endif()
