vu_add_test(tst_dicteditschema SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dicteditschema.cpp)
