# Long runs of text in the text viewer (a word, marks on one letter, empty embeddings, each
# of 1 MB) against 1 MB of ordinary text, and both in a stock text edit; built, run by hand
# (a release build gives the figures):
#   QT_QPA_PLATFORM=offscreen bench_runs [runs] [--stock-word]
# --stock-word also lays a stock text edit's word out at 1 MB, which takes minutes.
add_executable(bench_runs ${CMAKE_CURRENT_LIST_DIR}/bench_runs.cpp)
target_compile_options(bench_runs PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_runs PRIVATE vucore)
