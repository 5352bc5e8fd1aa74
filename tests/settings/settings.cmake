vu_add_test(tst_settingsmanager SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingsmanager.cpp)
# The server-side settings file through the client's hub link and the scripted servers.
vu_add_test(tst_settingssync SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingssync.cpp LIBS vupeer FIXTURES vucerts)
vu_add_test(tst_settingsdialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingsdialog.cpp LIBS vupeer)
