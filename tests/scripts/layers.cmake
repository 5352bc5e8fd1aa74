# The product folders' #include lines follow the order of the layers (scripts/layers.cmakescript).
add_test(NAME layers COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}
  -P ${PROJECT_SOURCE_DIR}/scripts/layers.cmakescript)
# The check itself, on small trees of its own: it fails on each kind of fault and only then.
add_test(NAME layers_check COMMAND ${CMAKE_COMMAND} -DSCRIPT=${PROJECT_SOURCE_DIR}/scripts/layers.cmakescript
  -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layers_check -P ${CMAKE_CURRENT_LIST_DIR}/layers_check.cmakescript)
set_tests_properties(layers layers_check PROPERTIES TIMEOUT ${VU_TEST_TIMEOUT})
