# A classic screen of 200 fields rendered and filled by the form page against the stock
# form loader with standard widgets; built, run by hand (a release build gives the figures):
#   QT_QPA_PLATFORM=offscreen bench_formpage [--instructions [runs [fields]] [--long]]
add_executable(bench_formpage ${CMAKE_CURRENT_LIST_DIR}/bench_formpage.cpp)
set_target_properties(bench_formpage PROPERTIES AUTOMOC ON)
target_compile_options(bench_formpage PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_formpage PRIVATE vucore)
