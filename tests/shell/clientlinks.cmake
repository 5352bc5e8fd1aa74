# The client's program starts without the web engine, which the web pages' library brings
# in when the first web page opens.
add_test(NAME tst_webenginenotlinked COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/web-engine-not-linked.sh $<TARGET_FILE:vuclient>)
