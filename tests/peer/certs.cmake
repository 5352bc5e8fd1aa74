# The peers' certificates are made at test time: the fixture "vucerts" runs first for
# every test that names it. PeerCertificates::ensure() makes them too when a program
# (a benchmark) runs outside CTest.
# (The fragments of this folder are included from two places; define things once.)
get_property(vu_peer_certs_done GLOBAL PROPERTY VU_PEER_CERTS_DONE)
if(vu_peer_certs_done)
  return()
endif()
set_property(GLOBAL PROPERTY VU_PEER_CERTS_DONE TRUE)
set(VU_PEER_CERT_DIR ${CMAKE_BINARY_DIR}/tests/certs)
add_test(NAME peer_certs COMMAND ${CMAKE_COMMAND} -DOUT=${VU_PEER_CERT_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/makecerts.cmakescript)
set_tests_properties(peer_certs PROPERTIES FIXTURES_SETUP vucerts TIMEOUT "${VU_TEST_TIMEOUT}")
if(TARGET vupeer)
  target_compile_definitions(vupeer PRIVATE
    VU_PEER_CERT_DIR="${VU_PEER_CERT_DIR}"
    VU_PEER_CMAKE_COMMAND="${CMAKE_COMMAND}"
    VU_PEER_MAKECERTS_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/makecerts.cmakescript")
endif()
