# The hand-written form descriptions that the classic tests share: add this resource file
# to a test's sources and read them as ":/fixtures/<name>.ui".
set(VU_CLASSIC_FIXTURES ${CMAKE_CURRENT_LIST_DIR}/fixtures/fixtures.qrc)

# A designer plugin in a "designer" folder of its own, put on the library path by the
# loader test to show that a form description never loads one.
find_package(Qt5 5.15 REQUIRED COMPONENTS UiPlugin)
add_library(vuprobedesignerplugin MODULE
  ${CMAKE_CURRENT_LIST_DIR}/probeplugin/ProbeWidgetPlugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probeplugin/ProbeWidgetPlugin.h)
set_target_properties(vuprobedesignerplugin PROPERTIES AUTOMOC ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/probeplugins/designer)
target_link_libraries(vuprobedesignerplugin PRIVATE Qt5::Widgets Qt5::UiPlugin)

vu_add_test(tst_vuuiloader SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vuuiloader.cpp ${VU_CLASSIC_FIXTURES})
add_dependencies(tst_vuuiloader vuprobedesignerplugin)
target_compile_definitions(tst_vuuiloader PRIVATE
  VU_PROBE_PLUGIN_ROOT="${CMAKE_CURRENT_BINARY_DIR}/probeplugins"
  VU_PROBE_PLUGIN_FILE="$<TARGET_FILE_NAME:vuprobedesignerplugin>")

vu_add_test(tst_formitems SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_formitems.cpp)
vu_add_test(tst_vufieldwidget SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vufieldwidget.cpp)
vu_add_test(tst_keymapper SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_keymapper.cpp)
vu_add_test(tst_vudateedit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vudateedit.cpp)
vu_add_test(tst_formdocument SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_formdocument.cpp ${VU_CLASSIC_FIXTURES})
vu_add_test(tst_entrystandins SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_entrystandins.cpp)
