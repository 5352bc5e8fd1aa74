# What pictures and documents from the server cost to read, each against a twin of ordinary
# cost measured in the same run (ratios); built, run by hand in a build without the
# sanitizers:
#   QT_QPA_PLATFORM=offscreen bench_pictures
add_executable(bench_pictures ${CMAKE_CURRENT_LIST_DIR}/bench_pictures.cpp)
target_compile_options(bench_pictures PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_pictures PRIVATE vupeer vutestsupport vucore)
