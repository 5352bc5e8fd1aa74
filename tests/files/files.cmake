# The file browser and its dialogs; the browser end to end through the scripted TLS hub and menu server.
vu_add_test(tst_filebrowser SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filebrowser.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserRig.h
  LIBS vupeer FIXTURES vucerts TIMEOUT 180)
vu_add_test(tst_filedialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filedialogs.cpp)
vu_add_test(tst_fileoperations SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fileoperations.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserRig.h
  LIBS vupeer FIXTURES vucerts TIMEOUT 180)
