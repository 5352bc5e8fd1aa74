vu_add_test(tst_doraveschema SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_doraveschema.cpp)
