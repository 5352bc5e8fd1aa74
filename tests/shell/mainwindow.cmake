vu_add_test(tst_mainwindowtaskbar SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindowtaskbar.cpp LIBS vupeer FIXTURES vucerts)
# The main window's viewers, printing, web pages, menu history, recent-files answer and help.
vu_add_test(tst_mainwindowservices SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindowservices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CampusMenu.h ${CMAKE_CURRENT_LIST_DIR}/../connection/MenuRig.h LIBS vupeer Qt5::Pdf)
vu_use_web_pages(tst_mainwindowservices)
vu_add_test(tst_mainwindowbatchprint SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindowbatchprint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../files/BrowserRig.h LIBS vupeer FIXTURES vucerts)
vu_add_test(tst_mainwindowchannels SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindowchannels.cpp LIBS vupeer FIXTURES vucerts)
vu_add_test(tst_mainwindowlifetime SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindowlifetime.cpp ${CMAKE_CURRENT_LIST_DIR}/CampusMenu.h LIBS vupeer)
vu_use_web_pages(tst_mainwindowlifetime)
vu_add_test(tst_mainwindowsettings SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwindowsettings.cpp LIBS vupeer)
# What the menu server may open inside the client, with the web pages' library and without it.
vu_add_test(tst_weblaunch SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_weblaunch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../connection/MenuRig.h LIBS vupeer)
vu_use_web_pages(tst_weblaunch)
target_compile_definitions(tst_weblaunch PRIVATE VU_WITH_WEB_PAGES)
vu_add_test(tst_weblaunch_nolibrary SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_weblaunch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../connection/MenuRig.h LIBS vupeer)
# In a folder of its own: the tests that use the web pages have the library next to them.
set_target_properties(tst_weblaunch_nolibrary PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/nolibrary)
# Pages of every kind ended while the focus is on a widget they hold.
vu_add_test(tst_pageends SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pageends.cpp LIBS vupeer)
# A session belongs to its user: a lost link, then the same user or another one.
vu_add_test(tst_sessionchange SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sessionchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomePageRig.h LIBS vupeer Qt5::Pdf FIXTURES vucerts)
vu_use_web_pages(tst_sessionchange)
