# Hub link framing, hub session, certificate errors and update prompt, transceivers, and the
# keep-alive of objects deleted under their own signals.
vu_add_test(tst_lifetimeguard SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_lifetimeguard.cpp)
vu_add_test(tst_transceivers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_transceivers.cpp LIBS vupeer)
vu_add_test(tst_hubframing SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hubframing.cpp LIBS vupeer FIXTURES vucerts)
vu_add_test(tst_hubsession SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hubsession.cpp LIBS vupeer FIXTURES vucerts)
vu_add_test(tst_hubdialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hubdialogs.cpp LIBS vupeer FIXTURES vucerts)
