vu_add_test(tst_applicationconnection SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_applicationconnection.cpp)
vu_add_test(tst_keyrouting SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keyrouting.cpp)
vu_add_test(tst_formbar SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_formbar.cpp)
vu_add_test(tst_screenstack SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screenstack.cpp)
vu_add_test(tst_classicendtoend SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_classicendtoend.cpp LIBS vupeer FIXTURES vucerts
  TIMEOUT 300)
