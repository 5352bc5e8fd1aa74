# Runs the built client executable itself, eight times: room for a loaded machine.
vu_add_test(tst_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup.cpp)
target_compile_definitions(tst_startup PRIVATE VU_CLIENT_EXECUTABLE="$<TARGET_FILE:vuclient>")
add_dependencies(tst_startup vuclient)
