vu_add_test(tst_logindialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_logindialog.cpp)
vu_add_test(tst_releasechooser SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_releasechooser.cpp)
vu_add_test(tst_passchangedialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_passchangedialog.cpp)
