vu_add_test(tst_global SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_global.cpp)
vu_add_test(tst_logfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_logfile.cpp)
