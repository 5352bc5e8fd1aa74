# The dictionary editor's places that show the server's words.
vu_add_test(tst_dicteditservertext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dicteditservertext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DictEditRig.h LIBS vupeer)
