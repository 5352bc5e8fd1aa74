# Every place that lays out the server's markup: what hostile markup costs there against
# ordinary markup of its length, and ordinary markup shown there as stock Qt shows it.
vu_add_test(tst_markuproads SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_markuproads.cpp
  PARTS ordinary:ordinaryMarkupShowsAsStockQtShowsIt+textBoxOpensAtItsStartLaidOutAsStock+toolTipsShowWhatAScreenHolds
        documents:documentsKeepTheirWordsAndNumbers+aGeneratedIndexOfMegabytesShowsAsLists
        hostile:hostileLengthsStayFarWithinTheLayout+hostileStructuresCostWhatTheirLengthAllows)
