# A label that shortens its text to its width.
vu_add_test(tst_elidedlabel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_elidedlabel.cpp)
