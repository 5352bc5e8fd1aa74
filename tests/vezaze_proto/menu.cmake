vu_add_test(tst_menuschema SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_menuschema.cpp)
