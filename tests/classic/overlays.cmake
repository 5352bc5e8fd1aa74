vu_add_test(tst_abstractoverlay SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_abstractoverlay.cpp)
vu_add_test(tst_overlaydialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_overlaydialogs.cpp)
vu_add_test(tst_overlayidsec SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_overlayidsec.cpp)
vu_add_test(tst_overlaypauseblobedit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_overlaypauseblobedit.cpp)
