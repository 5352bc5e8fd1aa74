vu_add_test(tst_uidlgschema SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_uidlgschema.cpp)
