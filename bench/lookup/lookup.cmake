# A grid lookup of 25,000 to 100,000 rows decoded from its bytes into the lookup's model;
# run by hand in a build without the sanitizers: QT_QPA_PLATFORM=offscreen bench_gridlookup
add_executable(bench_gridlookup ${CMAKE_CURRENT_LIST_DIR}/bench_gridlookup.cpp)
target_compile_options(bench_gridlookup PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_gridlookup PRIVATE vucore)
