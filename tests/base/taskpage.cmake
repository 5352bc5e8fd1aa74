vu_add_test(tst_taskpagewidget SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_taskpagewidget.cpp)
