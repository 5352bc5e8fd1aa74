# The built client as a process of its own against the standalone scripted server, driven
# by a plugin that plays the user's hands (loaded through QT_PLUGIN_PATH and
# QT_QPA_GENERIC_PLUGINS, so the client needs no option of its own for it).
find_package(Qt5 5.15 REQUIRED COMPONENTS Gui Widgets Test)
add_library(vuclientdriver MODULE
  ${CMAKE_CURRENT_LIST_DIR}/clientdriver/ClientDriverPlugin.cpp ${CMAKE_CURRENT_LIST_DIR}/clientdriver/ClientDriverPlugin.h
  ${CMAKE_CURRENT_LIST_DIR}/clientdriver/ClientDriver.cpp ${CMAKE_CURRENT_LIST_DIR}/clientdriver/ClientDriver.h)
set_target_properties(vuclientdriver PROPERTIES AUTOMOC ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/clientdriver/generic)
target_compile_options(vuclientdriver PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(vuclientdriver PRIVATE Qt5::Gui Qt5::Widgets Qt5::Test)

# A log-in, ten quiet seconds and a web page, twice, on a possibly loaded machine.
vu_add_test(tst_clientprocess SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_clientprocess.cpp LIBS vupeer FIXTURES vucerts)
target_compile_definitions(tst_clientprocess PRIVATE VU_CLIENT_EXECUTABLE="$<TARGET_FILE:vuclient>"
  VU_STANDALONE_PEER="$<TARGET_FILE:vupeer_standalone>"
  VU_DRIVER_PLUGIN_ROOT="${CMAKE_CURRENT_BINARY_DIR}/clientdriver")
add_dependencies(tst_clientprocess vuclient vupeer_standalone vuclientdriver)
