# What small but hostile server input costs the client (time and peak memory), and how many
# copies of a large file answer it holds at once; built, run by hand in a build without
# the sanitizers (their allocator changes what memory costs):
#   QT_QPA_PLATFORM=offscreen bench_hostile
add_executable(bench_hostile ${CMAKE_CURRENT_LIST_DIR}/bench_hostile.cpp)
target_compile_options(bench_hostile PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_hostile PRIVATE vutestsupport vucore)
