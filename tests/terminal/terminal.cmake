vu_add_test(tst_qvtlayout SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvtlayout.cpp)
vu_add_test(tst_qvtparser SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvtparser.cpp)
