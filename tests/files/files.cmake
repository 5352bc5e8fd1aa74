# The file browser and its dialogs; the browser end to end through the scripted TLS hub and menu server.
vu_add_test(tst_filebrowser SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filebrowser.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserRig.h
  LIBS vupeer FIXTURES vucerts TIMEOUT 180)
vu_add_test(tst_filedialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filedialogs.cpp)
vu_add_test(tst_fileoperations SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fileoperations.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserRig.h
  LIBS vupeer FIXTURES vucerts TIMEOUT 180)
# The save helper and the text, image and PDF viewers.
vu_add_test(tst_savefilehelper SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_savefilehelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewerFixtures.h)
vu_add_test(tst_fileviewers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fileviewers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewerFixtures.h)
# The internal web browser page on the web engine, against the loopback HTTP server.
vu_add_test(tst_browserwidget SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_browserwidget.cpp LIBS vupeer TIMEOUT 300)
