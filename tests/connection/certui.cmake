# The certificate viewer, the certificate-error and update-prompt forms, and the loopback
# HTTP server of the download tests.
vu_add_test(tst_certificateinfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_certificateinfo.cpp FIXTURES certchain)
target_compile_definitions(tst_certificateinfo PRIVATE VU_CERTCHAIN_DIR="${VU_CERTCHAIN_DIR}")

# The forms without a class are built by the test from their generated set-up code.
vu_add_test(tst_sslupdateforms SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sslupdateforms.cpp)
set_property(TARGET tst_sslupdateforms APPEND PROPERTY AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/connection)

vu_add_test(tst_peerhttpserver SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_peerhttpserver.cpp LIBS vupeer)
