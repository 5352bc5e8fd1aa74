# The fixtures by path: this fragment is read before the one that names them.
vu_add_test(tst_pagefieldlookup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pagefieldlookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fixtures/fixtures.qrc)
