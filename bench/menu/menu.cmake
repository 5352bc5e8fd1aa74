# Finding recent and pinned programs by launch key on a large and on a hostile menu: the
# table made when the menu arrives against a search of the tree, in the same run; built,
# run by hand in a build without the sanitizers:
#   QT_QPA_PLATFORM=offscreen bench_launchkeys
add_executable(bench_launchkeys ${CMAKE_CURRENT_LIST_DIR}/bench_launchkeys.cpp)
target_compile_options(bench_launchkeys PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_launchkeys PRIVATE vutestsupport vucore)

# A menu of 1,000 to 100,000 entries read by the menu session and shown (and searched) on
# the home page, printing time and memory and their growth; built, run by hand in a build
# without the sanitizers: QT_QPA_PLATFORM=offscreen bench_menu
add_executable(bench_menu ${CMAKE_CURRENT_LIST_DIR}/bench_menu.cpp)
target_compile_options(bench_menu PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_menu PRIVATE vutestsupport vucore)
