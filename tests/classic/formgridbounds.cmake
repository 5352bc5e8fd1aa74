vu_add_test(tst_formgridbounds SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_formgridbounds.cpp)
