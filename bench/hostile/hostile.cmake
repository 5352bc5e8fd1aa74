# What small but hostile server input costs the client (time and peak memory), and how many
# copies of a large file answer it holds at once; built, run by hand in a build without
# the sanitizers (their allocator changes what memory costs):
#   QT_QPA_PLATFORM=offscreen bench_hostile
add_executable(bench_hostile ${CMAKE_CURRENT_LIST_DIR}/bench_hostile.cpp)
target_compile_options(bench_hostile PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_hostile PRIVATE vutestsupport vucore)
# A 255 MiB file answer through the whole client road, the scripted server in a child
# process: QT_QPA_PLATFORM=offscreen bench_fileanswer [compressed]
add_executable(bench_fileanswer ${CMAKE_CURRENT_LIST_DIR}/bench_fileanswer.cpp)
target_compile_options(bench_fileanswer PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_fileanswer PRIVATE vupeer vutestsupport vucore)
