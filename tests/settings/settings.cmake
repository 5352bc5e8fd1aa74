vu_add_test(tst_settingsmanager SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingsmanager.cpp)
vu_add_test(tst_stylemanager SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_stylemanager.cpp)
vu_add_test(tst_uihelpers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_uihelpers.cpp)
vu_add_test(tst_iconloader SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_iconloader.cpp ${CMAKE_CURRENT_LIST_DIR}/iconloader.qrc)
vu_add_test(tst_themerendering SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_themerendering.cpp)
# The server-side settings file through the client's hub link and the scripted servers.
vu_add_test(tst_settingssync SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingssync.cpp LIBS vupeer FIXTURES vucerts TIMEOUT 180)
vu_add_test(tst_settingsdialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingsdialog.cpp LIBS vupeer)
