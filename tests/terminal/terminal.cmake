vu_add_test(tst_qvtlayout SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvtlayout.cpp)
vu_add_test(tst_qvtparser SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvtparser.cpp)
vu_add_test(tst_qvterminal SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvterminal.cpp)
vu_add_test(tst_terminaltaskwidget SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminaltaskwidget.cpp LIBS vupeer)
vu_add_test(tst_terminaldemo SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminaldemo.cpp LIBS vupeer)
vu_add_test(tst_terminalhubchannel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminalhubchannel.cpp LIBS vupeer FIXTURES vucerts)
# Middle-click paste needs the selection clipboard of a real X server.
vu_add_x11_test(tst_qvterminal_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvterminal_x11.cpp)
# The system's fixed font of a machine without a monospace font: fontconfig sees only
# proportional fonts, and its monospace family is one of them.
set(VU_PROPORTIONAL_FIXED_CACHE ${CMAKE_CURRENT_BINARY_DIR}/proportional-fixed-font-cache)
configure_file(${CMAKE_CURRENT_LIST_DIR}/proportional-fixed-font.conf.in
               ${CMAKE_CURRENT_BINARY_DIR}/proportional-fixed-font.conf @ONLY)
vu_add_x11_test(tst_qvterminal_font_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvterminal_font_x11.cpp
                ENVIRONMENT "FONTCONFIG_FILE=${CMAKE_CURRENT_BINARY_DIR}/proportional-fixed-font.conf")
