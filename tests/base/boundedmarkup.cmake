# Server markup read as Qt reads it and written again with what it builds bounded.
vu_add_test(tst_boundedmarkup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_boundedmarkup.cpp)
