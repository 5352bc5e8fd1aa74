# The start-up controller: its command line, the host list, and the whole log-in road
# against the scripted hub and menu server.
vu_add_test(tst_runnercommandline SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_runnercommandline.cpp)
# The help text is checked as the built client prints it.
target_compile_definitions(tst_runnercommandline PRIVATE VU_CLIENT_EXECUTABLE="$<TARGET_FILE:vuclient>")
add_dependencies(tst_runnercommandline vuclient)

vu_add_test(tst_hostlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hostlist.cpp)
vu_add_test(tst_loginroad SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_loginroad.cpp LIBS vupeer FIXTURES vucerts)
# The log-in road when the link fails it: unanswered and silent hubs, the certificate
# question on a dropped link, boxes that leave the link read, the refused client's way out.
vu_add_test(tst_loginlink SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_loginlink.cpp LIBS vupeer FIXTURES vucerts)
# A refused connection through the start-up controller's log-in dialog.
vu_add_test(tst_hubrefusedlogin SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hubrefusedlogin.cpp LIBS vupeer)
# Credentials that the protocols cannot carry, refused where they are typed.
vu_add_test(tst_latin1credentials SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_latin1credentials.cpp LIBS vupeer
  FIXTURES vucerts)
