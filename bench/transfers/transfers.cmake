# A 200 MiB save as from the standalone scripted server (another process) through the
# client's real road, against a bare TLS copy of the same bytes; run by hand in a build
# without the sanitizers: QT_QPA_PLATFORM=offscreen bench_saveas [runs]
add_executable(bench_saveas ${CMAKE_CURRENT_LIST_DIR}/bench_saveas.cpp)
target_compile_options(bench_saveas PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_saveas PRIVATE vupeer vutestsupport vucore)
target_compile_definitions(bench_saveas PRIVATE VU_STANDALONE_PEER="$<TARGET_FILE:vupeer_standalone>")
add_dependencies(bench_saveas vupeer_standalone)
