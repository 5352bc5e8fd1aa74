# The client update download end to end: the scripted hub offers an update and a loopback
# web server delivers the installer.
vu_add_test(tst_update SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_update.cpp LIBS vupeer FIXTURES vucerts)
