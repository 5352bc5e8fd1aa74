vu_add_test(tst_circlenumberwidget SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_circlenumberwidget.cpp)
vu_add_test(tst_aboutdialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_aboutdialog.cpp)
