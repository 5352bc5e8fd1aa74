# Server text on the log-in road, the home page and the task bar, through a real log-in.
vu_add_test(tst_shellservertext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shellservertext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomePageRig.h LIBS vupeer FIXTURES vucerts)
