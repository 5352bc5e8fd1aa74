vu_add_test(tst_envelopedispatcher SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_envelopedispatcher.cpp)
