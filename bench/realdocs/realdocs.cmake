# Real documents through the markup roads, each beside stock Qt's reading of the same markup
# (text, list items and their numbers, tables, blocks). Built, run by hand:
#   QT_QPA_PLATFORM=offscreen bench_realdocs LIST [--detail]
add_executable(bench_realdocs ${CMAKE_CURRENT_LIST_DIR}/bench_realdocs.cpp)
target_compile_options(bench_realdocs PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_realdocs PRIVATE vucore)
