# Throughput of the hub link's framing against a bare TLS socket; built, run by hand:
#   QT_QPA_PLATFORM=offscreen bench_hublink
add_executable(bench_hublink ${CMAKE_CURRENT_LIST_DIR}/bench_hublink.cpp)
set_target_properties(bench_hublink PROPERTIES AUTOMOC ON)
target_compile_options(bench_hublink PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_hublink PRIVATE vupeer vucore)
