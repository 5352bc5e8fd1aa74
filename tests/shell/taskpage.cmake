vu_add_test(tst_flyout SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_flyout.cpp)
vu_add_test(tst_taskmanager SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_taskmanager.cpp ${CMAKE_CURRENT_LIST_DIR}/TestPage.h ${CMAKE_CURRENT_LIST_DIR}/VisibleWindows.h)
