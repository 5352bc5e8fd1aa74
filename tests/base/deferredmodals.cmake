# Modal boxes opened from the event loop, and what they show of the server's words.
vu_add_test(tst_deferredmodals SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_deferredmodals.cpp)
