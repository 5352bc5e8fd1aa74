vu_add_test(tst_protocolutil SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_protocolutil.cpp)
vu_add_test(tst_protocolrules SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_protocolrules.cpp)
