# Printed output is read back from PDF files with the Qt PDF module.
find_package(Qt5 5.15 REQUIRED COMPONENTS Pdf)
vu_add_test(tst_tableprinter SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tableprinter.cpp LIBS Qt5::Pdf)
vu_add_test(tst_printtabledialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_printtabledialog.cpp LIBS Qt5::Pdf)
