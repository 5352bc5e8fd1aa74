# Every place of a classic page that shows the server's words.
vu_add_test(tst_classicservertext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_classicservertext.cpp)
