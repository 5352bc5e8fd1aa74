vu_add_test(tst_abstractoverlay SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_abstractoverlay.cpp)
vu_add_test(tst_overlayboxfit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_overlayboxfit.cpp)
vu_add_test(tst_overlaydialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_overlaydialogs.cpp)
vu_add_test(tst_overlayidsec SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_overlayidsec.cpp)
vu_add_test(tst_overlaypauseblobedit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_overlaypauseblobedit.cpp)
vu_add_test(tst_overlaygridlookup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_overlaygridlookup.cpp)
vu_add_test(tst_tablelookupdialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tablelookupdialog.cpp)
vu_add_test(tst_gridlookupdecoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_gridlookupdecoder.cpp)
vu_add_test(tst_pageoverlays SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pageoverlays.cpp)
vu_add_test(tst_sessionoverlays SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sessionoverlays.cpp)
# The grid lookup's printout is read back from a PDF file.
find_package(Qt5 5.15 REQUIRED COMPONENTS Pdf)
vu_add_test(tst_overlaysendtoend SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_overlaysendtoend.cpp LIBS vupeer Qt5::Pdf
  FIXTURES vucerts)
# After every overlay, closed every way, the keys reach the page: the classic demo in a main
# window, on a real X server.
vu_add_x11_test(tst_overlaykeys_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_overlaykeys_x11.cpp LIBS vupeer)
if(TEST tst_overlaykeys_x11)
  set_tests_properties(tst_overlaykeys_x11 PROPERTIES FIXTURES_REQUIRED vucerts)
endif()
