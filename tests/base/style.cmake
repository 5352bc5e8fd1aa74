vu_add_test(tst_stylemanager SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_stylemanager.cpp)
vu_add_test(tst_uihelpers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_uihelpers.cpp)
vu_add_test(tst_iconloader SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_iconloader.cpp ${CMAKE_CURRENT_LIST_DIR}/iconloader.qrc)
vu_add_test(tst_themerendering SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_themerendering.cpp)
# Runs the built client beside it, as another client of the same user.
target_compile_definitions(tst_themerendering PRIVATE VU_CLIENT_EXECUTABLE="$<TARGET_FILE:vuclient>")
add_dependencies(tst_themerendering vuclient)
# Pictures of the controls the client disables, in both states, under every theme.
vu_add_test(tst_themestyle SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_themestyle.cpp LIBS vupeer)
