vu_add_test(tst_mainwindowtaskbar SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindowtaskbar.cpp LIBS vupeer FIXTURES vucerts TIMEOUT 300)
vu_add_test(tst_mainwindowchannels SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindowchannels.cpp LIBS vupeer FIXTURES vucerts TIMEOUT 300)
vu_add_test(tst_mainwindowlifetime SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindowlifetime.cpp ${CMAKE_CURRENT_LIST_DIR}/CampusMenu.h LIBS vupeer)
