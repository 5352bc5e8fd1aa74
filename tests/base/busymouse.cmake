vu_add_test(tst_busymouse SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_busymouse.cpp)
