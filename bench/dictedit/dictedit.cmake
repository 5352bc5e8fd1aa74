# A large dictionary opened in the dictionary editor: the time from the begin_edit bytes
# arriving on the page's channel to the page filled (or the edit refused), for growing
# numbers of sources; built, run by hand (a build without the sanitizers gives the figures):
#   QT_QPA_PLATFORM=offscreen bench_dictedit
add_executable(bench_dictedit ${CMAKE_CURRENT_LIST_DIR}/bench_dictedit.cpp)
target_compile_options(bench_dictedit PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_dictedit PRIVATE vutestsupport vucore)
