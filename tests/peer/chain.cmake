# A three-level certificate chain (root, intermediate, server) for the tests of the
# certificate viewer, made afresh by the openssl command before those tests run.
#
# As a fragment of the peer's build it declares the CTest fixture "certchain"; the fixture
# runs this same file in script mode (cmake -P), which writes into OUT:
#   chain.pem    server, intermediate and root certificate, in the order a TLS peer sends them
#   root.pem, intermediate.pem, server.pem and their keys
#   percent.pem  a self-signed certificate whose names contain "%1" and "%2"
# Tests find the folder through the compile definition made from VU_CERTCHAIN_DIR.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  # The fragments of tests/peer may be read more than once; the fixture is declared once.
  include_guard(GLOBAL)
  find_program(VU_OPENSSL_PROGRAM openssl REQUIRED)
  set(VU_CERTCHAIN_DIR ${CMAKE_BINARY_DIR}/tests/certchain CACHE INTERNAL "Where the certchain fixture writes")
  add_test(NAME certchain_make
    COMMAND ${CMAKE_COMMAND} -DOPENSSL=${VU_OPENSSL_PROGRAM} -DOUT=${VU_CERTCHAIN_DIR} -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(certchain_make PROPERTIES FIXTURES_SETUP certchain TIMEOUT "${VU_TEST_TIMEOUT}")
  return()
endif()

if(NOT OPENSSL OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DOPENSSL=<openssl> -DOUT=<folder> -P chain.cmake")
endif()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

file(WRITE ${OUT}/ca.ext
  "basicConstraints=critical,CA:true\n"
  "keyUsage=critical,keyCertSign,cRLSign\n"
  "subjectKeyIdentifier=hash\n"
  "authorityKeyIdentifier=keyid,issuer\n")
file(WRITE ${OUT}/server.ext
  "basicConstraints=critical,CA:false\n"
  "keyUsage=critical,digitalSignature\n"
  "extendedKeyUsage=serverAuth\n"
  "subjectAltName=DNS:hub.college.test,IP:127.0.0.1\n"
  "subjectKeyIdentifier=hash\n"
  "authorityKeyIdentifier=keyid,issuer\n")

function(run_openssl)
  execute_process(COMMAND ${OPENSSL} ${ARGN}
    WORKING_DIRECTORY ${OUT} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "openssl ${ARGN} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

set(newkey -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)

# Root: only country, organisation and common name, so the viewer shows empty values too.
run_openssl(req -x509 ${newkey} -keyout root.key -out root.pem -days 3650 -sha256
  -subj "/C=NZ/O=Chain Test Root Authority/CN=Chain Test Root CA"
  -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign")

# Intermediate: two organisation names.
run_openssl(req ${newkey} -keyout intermediate.key -out intermediate.csr
  -subj "/C=NZ/O=Chain Test Issuing/O=Second Organisation/OU=Issuing Unit/CN=Chain Test Issuing CA")
run_openssl(x509 -req -in intermediate.csr -CA root.pem -CAkey root.key -CAcreateserial
  -out intermediate.pem -days 3650 -sha256 -extfile ca.ext)

# Server: every attribute the viewer lists.
run_openssl(req ${newkey} -keyout server.key -out server.csr
  -subj "/C=NZ/ST=Canterbury/L=Christchurch/O=College Hub Services/OU=Hub Operations/CN=hub.college.test")
run_openssl(x509 -req -in server.csr -CA intermediate.pem -CAkey intermediate.key -CAcreateserial
  -out server.pem -days 3650 -sha256 -extfile server.ext)

run_openssl(req -x509 ${newkey} -keyout percent.key -out percent.pem -days 3650 -sha256
  -subj "/O=100%2 Assured/CN=%1 host")

file(READ ${OUT}/server.pem server)
file(READ ${OUT}/intermediate.pem intermediate)
file(READ ${OUT}/root.pem root)
file(WRITE ${OUT}/chain.pem "${server}${intermediate}${root}")
