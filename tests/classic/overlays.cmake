vu_add_test(tst_abstractoverlay SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_abstractoverlay.cpp)
