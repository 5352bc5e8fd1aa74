vu_add_test(tst_keynames SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keynames.cpp)
