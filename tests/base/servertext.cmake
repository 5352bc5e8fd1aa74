# Server text shown as text, and markup of the server loading nothing from outside.
vu_add_test(tst_servertext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_servertext.cpp)
