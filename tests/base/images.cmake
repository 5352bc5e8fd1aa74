# Pictures from elsewhere: decoded within a bound of pixels, an SVG drawn from its own bytes.
vu_add_test(tst_boundedimagereader SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_boundedimagereader.cpp)
