# Start-up to the first paint of the log-in dialog: the client given a host against a bare Qt
# program showing a comparable dialog, each started as a process in turn and timed from its
# start until the X server sees it draw into its dialog's window; or each counted under
# callgrind up to its first image put into a window. Built, run by hand on an X server (a
# release build gives the figures):
#   Xvfb :77 & DISPLAY=:77 bench_startup [--instructions] [--runs N] [--client PATH]
add_executable(bench_startup_dialog ${CMAKE_CURRENT_LIST_DIR}/startup_dialog.cpp)
target_compile_options(bench_startup_dialog PRIVATE -Wall -Wextra)
target_link_libraries(bench_startup_dialog PRIVATE Qt5::Widgets)

if(NOT X11_Xdamage_FOUND)
  message(WARNING "The X DAMAGE library (libxdamage-dev) was not found: bench_startup is not built")
  return()
endif()
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
target_compile_options(bench_startup PRIVATE -Wall -Wextra)
target_compile_definitions(bench_startup PRIVATE
  VU_BENCH_CLIENT="$<TARGET_FILE:vuclient>" VU_BENCH_DIALOG="$<TARGET_FILE:bench_startup_dialog>")
target_include_directories(bench_startup PRIVATE ${X11_Xdamage_INCLUDE_PATH})
target_link_libraries(bench_startup PRIVATE ${X11_Xdamage_LIB} ${X11_LIBRARIES})
add_dependencies(bench_startup vuclient bench_startup_dialog)
