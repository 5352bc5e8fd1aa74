vu_add_test(tst_qvtlayout SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvtlayout.cpp)
vu_add_test(tst_qvtparser SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvtparser.cpp)
vu_add_test(tst_qvterminal SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvterminal.cpp)
vu_add_test(tst_terminaltaskwidget SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminaltaskwidget.cpp LIBS vupeer TIMEOUT 60)
vu_add_test(tst_terminaldemo SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminaldemo.cpp LIBS vupeer TIMEOUT 60)
vu_add_test(tst_terminalhubchannel SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_terminalhubchannel.cpp LIBS vupeer FIXTURES vucerts
            TIMEOUT 120)
# Middle-click paste needs the selection clipboard of a real X server.
vu_add_x11_test(tst_qvterminal_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvterminal_x11.cpp TIMEOUT 60)
# The system's fixed font of a machine without a monospace font: fontconfig sees only
# proportional fonts.
set(VU_NO_MONOSPACE_CACHE ${CMAKE_CURRENT_BINARY_DIR}/no-monospace-fonts-cache)
configure_file(${CMAKE_CURRENT_LIST_DIR}/no-monospace-fonts.conf.in ${CMAKE_CURRENT_BINARY_DIR}/no-monospace-fonts.conf
               @ONLY)
vu_add_x11_test(tst_qvterminal_font_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qvterminal_font_x11.cpp TIMEOUT 60
                ENVIRONMENT "FONTCONFIG_FILE=${CMAKE_CURRENT_BINARY_DIR}/no-monospace-fonts.conf")
