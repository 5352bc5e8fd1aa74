# The markup roads against stock Qt to the first paint: a form label, a form's text box of
# 5 KB, and the text viewer at 11 KB and 400 KB, each side the same widget given the same
# markup, once through the client's containment and once as stock Qt takes it. Built, run by
# hand in a build without the sanitizers:
#   QT_QPA_PLATFORM=offscreen bench_markup [--runs N]
#   QT_QPA_PLATFORM=offscreen bench_markup --instructions
add_executable(bench_markup ${CMAKE_CURRENT_LIST_DIR}/bench_markup.cpp)
target_compile_options(bench_markup PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(bench_markup PRIVATE vutestsupport vucore)
