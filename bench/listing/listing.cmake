# A folder listing of 1,000 to 250,000 entries parsed, shown and sorted by the file
# browser against a table of one item per cell, each side in processes of its own,
# printing time and memory, their ratios and growth; built, run by hand in a build
# without the sanitizers: QT_QPA_PLATFORM=offscreen bench_listing [runs]
add_executable(bench_listing ${CMAKE_CURRENT_LIST_DIR}/bench_listing.cpp)
target_compile_options(bench_listing PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_listing PRIVATE vutestsupport vucore)
