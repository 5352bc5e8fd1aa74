vu_add_test(tst_qvtlayout SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvtlayout.cpp)
vu_add_test(tst_qvtparser SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvtparser.cpp)
vu_add_test(tst_qvterminal SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvterminal.cpp)
