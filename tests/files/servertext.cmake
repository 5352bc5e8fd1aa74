# Server text in the file browser, its dialogs and pop-ups and on the hub link; the text
# viewer's markup and its Save.
vu_add_test(tst_fileservertext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fileservertext.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserRig.h
  LIBS vupeer FIXTURES vucerts)
vu_add_test(tst_textviewersave SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_textviewersave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewerFixtures.h)
vu_add_test(tst_browserservertext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_browserservertext.cpp LIBS vupeer)
vu_use_web_pages(tst_browserservertext)
