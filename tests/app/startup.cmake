# Runs the built client executable itself, eight times: room for a loaded machine.
vu_add_test(tst_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup.cpp)
target_compile_definitions(tst_startup PRIVATE VU_CLIENT_EXECUTABLE="$<TARGET_FILE:vuclient>")
add_dependencies(tst_startup vuclient)

# The client's own font faces, with a font configuration that names no folder: the faces
# the test registers are the only ones, so a face missing from the log-in dialog shows.
vu_add_test(tst_builtinfonts SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_builtinfonts.cpp
  ENVIRONMENT "FONTCONFIG_FILE=${CMAKE_CURRENT_LIST_DIR}/no-font-folders.conf")
