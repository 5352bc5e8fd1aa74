# Start-up to a visible log-in dialog: the client given a host against a bare Qt program
# showing a comparable dialog, each started as a process in turn and timed from its start
# until its dialog's window is mapped on the X server. Built, run by hand on an X server (a
# release build gives the figures):
#   Xvfb :77 & DISPLAY=:77 bench_startup [--runs N] [--client PATH]
add_executable(bench_startup_dialog ${CMAKE_CURRENT_LIST_DIR}/startup_dialog.cpp)
target_compile_options(bench_startup_dialog PRIVATE -Wall -Wextra)
target_link_libraries(bench_startup_dialog PRIVATE Qt5::Widgets)

add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
target_compile_options(bench_startup PRIVATE -Wall -Wextra)
target_compile_definitions(bench_startup PRIVATE
  VU_BENCH_CLIENT="$<TARGET_FILE:vuclient>" VU_BENCH_DIALOG="$<TARGET_FILE:bench_startup_dialog>")
target_link_libraries(bench_startup PRIVATE Qt5::Core ${X11_LIBRARIES})
add_dependencies(bench_startup vuclient bench_startup_dialog)
