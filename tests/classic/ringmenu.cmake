vu_add_test(tst_ringmenuwidget SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ringmenuwidget.cpp)
vu_add_test(tst_ringmenulayout SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ringmenulayout.cpp)
