# Long runs of text (one word, combining marks, empty embeddings) on every road that lays out
# the server's text, against ordinary text of their length; and what leaves a text box (copy,
# print, save) is the text as it came.
vu_add_test(tst_layoutruns SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_layoutruns.cpp)
