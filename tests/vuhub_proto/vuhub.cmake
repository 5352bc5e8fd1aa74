vu_add_test(tst_vuhubschema SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vuhubschema.cpp)
