vu_add_test(tst_screenrendering SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_screenrendering.cpp ${VU_CLASSIC_FIXTURES})
vu_add_test(tst_classicapplicationwidget SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_classicapplicationwidget.cpp
  ${VU_CLASSIC_FIXTURES})
vu_add_test(tst_formpagestate SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_formpagestate.cpp)
