# Throughput of the terminal's parser and screen model against libvterm's screen layer;
# built, run by hand. Make the streams once, then run:
#   cmake --build <build> --target bench_terminal_streams
#   QT_QPA_PLATFORM=offscreen bench_terminal <build>/bench/terminal-streams
#   bench_terminal --packet <build>/bench/terminal-streams   one packet of 32, 64, 128 MiB
#   bench_terminal FILE          one stream file: a line with MBps=<number>
#   bench_terminal --dump FILE   the last 24 rows after one pass
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(VTERM IMPORTED_TARGET vterm)
endif()
if(NOT VTERM_FOUND)
  message(WARNING "libvterm not found (libvterm-dev): bench_terminal is not built")
  return()
endif()
add_executable(bench_terminal ${CMAKE_CURRENT_LIST_DIR}/bench_terminal.cpp)
set_target_properties(bench_terminal PROPERTIES AUTOMOC ON)
target_compile_options(bench_terminal PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_terminal PRIVATE vucore PkgConfig::VTERM)
find_package(Python3 QUIET COMPONENTS Interpreter)
if(Python3_FOUND)
  add_custom_target(bench_terminal_streams
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make_streams.py ${CMAKE_BINARY_DIR}/bench/terminal-streams
    COMMENT "Writing the terminal benchmark's streams" VERBATIM)
endif()
