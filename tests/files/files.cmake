# The file browser and its dialogs; the browser end to end through the scripted TLS hub and menu server.
vu_add_test(tst_filebrowser SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filebrowser.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserRig.h
  LIBS vupeer FIXTURES vucerts)
vu_add_test(tst_filedialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filedialogs.cpp)
vu_add_test(tst_fileoperations SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fileoperations.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserRig.h
  LIBS vupeer FIXTURES vucerts)
vu_add_test(tst_filetransfers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filetransfers.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserRig.h
  ${CMAKE_CURRENT_LIST_DIR}/LocalFiles.h
  ${CMAKE_CURRENT_LIST_DIR}/ViewerFixtures.h
  ${CMAKE_CURRENT_LIST_DIR}/ModalScript.h LIBS vupeer FIXTURES vucerts)
vu_add_test(tst_filesflyout SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filesflyout.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserRig.h
  ${CMAKE_CURRENT_LIST_DIR}/ModalScript.h LIBS vupeer FIXTURES vucerts)
# A large save as from the standalone scripted server, run as a process of its own.
vu_add_test(tst_largesave SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_largesave.cpp ${CMAKE_CURRENT_LIST_DIR}/ModalScript.h
  LIBS vupeer FIXTURES vucerts)
target_compile_definitions(tst_largesave PRIVATE VU_STANDALONE_PEER="$<TARGET_FILE:vupeer_standalone>")
add_dependencies(tst_largesave vupeer_standalone)
# A save as written while its answer arrives, and its failures part way.
vu_add_test(tst_streamedsave SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_streamedsave.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserRig.h
  ${CMAKE_CURRENT_LIST_DIR}/LocalFiles.h
  ${CMAKE_CURRENT_LIST_DIR}/ModalScript.h LIBS vupeer FIXTURES vucerts)
# The save helper and the text, image and PDF viewers.
vu_add_test(tst_savefilehelper SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_savefilehelper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewerFixtures.h)
# Its PDF documents are written by fixtures/make-pdfs.sh.
# A thousand-page document alone takes half a minute under the sanitizers, more on a loaded
# machine.
vu_add_test(tst_fileviewers SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fileviewers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewerFixtures.h ${CMAKE_CURRENT_LIST_DIR}/fixtures/pdfs.qrc LIBS vupeer)
# The internal web browser page on the web engine, against the loopback HTTP server.
vu_add_test(tst_browserwidget SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_browserwidget.cpp LIBS vupeer)
vu_use_web_pages(tst_browserwidget)
# What the web engine needs before it may start.
vu_add_test(tst_webenginerequirements SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_webenginerequirements.cpp)
vu_use_web_pages(tst_webenginerequirements)
# The web pages' library, loaded on first use, and the page shown when it cannot be.
vu_add_test(tst_webpagesloader SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_webpagesloader.cpp LIBS vupeer)
vu_use_web_pages(tst_webpagesloader)
# The listing's table on its own model: orders, cells, hostile listings and the most entries shown.
vu_add_test(tst_filelisting SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_filelisting.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowserRig.h
  LIBS vupeer FIXTURES vucerts)
# The text viewer's zoom under the application's style sheet.
vu_add_test(tst_textviewerzoom SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_textviewerzoom.cpp)
# The PDF viewer's page selector under the application's style sheet at every font scale.
vu_add_test(tst_pdfviewerscale SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_pdfviewerscale.cpp LIBS vupeer)
