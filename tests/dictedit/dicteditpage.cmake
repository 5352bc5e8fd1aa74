vu_add_test(tst_dictedittaskwidget SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dictedittaskwidget.cpp ${CMAKE_CURRENT_LIST_DIR}/DictEditRig.h ${CMAKE_CURRENT_LIST_DIR}/DictEditPeerRig.h LIBS vupeer)
vu_add_test(tst_dicteditquery SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dicteditquery.cpp ${CMAKE_CURRENT_LIST_DIR}/DictEditRig.h LIBS vupeer)
