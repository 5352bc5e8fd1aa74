vu_add_test(tst_applicationconnection SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_applicationconnection.cpp LIBS vupeer)
vu_add_test(tst_keyrouting SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keyrouting.cpp)
vu_add_test(tst_formbar SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_formbar.cpp)
vu_add_test(tst_screenstack SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screenstack.cpp)
vu_add_test(tst_classicendtoend SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_classicendtoend.cpp LIBS vupeer FIXTURES vucerts)
# Keyboard focus as a real X server hands it out.
vu_add_x11_test(tst_pagefocus_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pagefocus_x11.cpp LIBS vupeer)
if(TEST tst_pagefocus_x11)
  set_tests_properties(tst_pagefocus_x11 PROPERTIES FIXTURES_REQUIRED vucerts)
endif()
# A classic session with a recording page host in the place of the main window.
vu_add_test(tst_sessionpagehost SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sessionpagehost.cpp LIBS vupeer)
