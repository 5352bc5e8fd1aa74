# The menu-server session, driven by the scripted menu server (directly and behind the hub).
foreach(test tst_menulogin tst_menufiles tst_menutree)
  vu_add_test(${test} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp ${CMAKE_CURRENT_LIST_DIR}/MenuRig.h LIBS vupeer)
endforeach()
vu_add_test(tst_menuhub SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_menuhub.cpp LIBS vupeer FIXTURES vucerts)
# What small but hostile menu frames and compressed payloads may cost.
vu_add_test(tst_hostileinput SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hostileinput.cpp LIBS vupeer FIXTURES vucerts)
