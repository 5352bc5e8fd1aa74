# Finding recent and pinned programs by launch key on a large and on a hostile menu: the
# table made when the menu arrives against a search of the tree, in the same run; built,
# run by hand in a build without the sanitizers:
#   QT_QPA_PLATFORM=offscreen bench_launchkeys
add_executable(bench_launchkeys ${CMAKE_CURRENT_LIST_DIR}/bench_launchkeys.cpp)
target_compile_options(bench_launchkeys PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_launchkeys PRIVATE vutestsupport vucore)
