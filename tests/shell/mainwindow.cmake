vu_add_test(tst_mainwindowtaskbar SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindowtaskbar.cpp LIBS vupeer FIXTURES vucerts TIMEOUT 300)
