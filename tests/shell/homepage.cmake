vu_add_test(tst_menuitemmodel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_menuitemmodel.cpp ${CMAKE_CURRENT_LIST_DIR}/CampusMenu.h LIBS vupeer)
vu_add_test(tst_homeflyouts SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_homeflyouts.cpp LIBS vupeer)
vu_add_test(tst_homepagewidget SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_homepagewidget.cpp ${CMAKE_CURRENT_LIST_DIR}/CampusMenu.h LIBS vupeer)
vu_add_test(tst_mainwindowhomepage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindowhomepage.cpp ${CMAKE_CURRENT_LIST_DIR}/CampusMenu.h
  ${CMAKE_CURRENT_LIST_DIR}/HomePageRig.h LIBS vupeer FIXTURES vucerts)
vu_add_test(tst_standalonedemo SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_standalonedemo.cpp ${CMAKE_CURRENT_LIST_DIR}/HomePageRig.h LIBS vupeer FIXTURES vucerts)
