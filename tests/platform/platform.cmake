vu_add_test(tst_desktop SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_desktop.cpp)
vu_add_test(tst_capslock SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_capslock.cpp)

# Caps Lock on a real X server: a virtual one, on the xcb platform instead of offscreen.
add_executable(tst_capslock_x11 ${CMAKE_CURRENT_LIST_DIR}/tst_capslock_x11.cpp)
set_target_properties(tst_capslock_x11 PROPERTIES AUTOMOC ON)
target_compile_options(tst_capslock_x11 PRIVATE -Wall -Wextra -Wno-unused-parameter)
target_link_libraries(tst_capslock_x11 PRIVATE vutestsupport vucore Qt5::Test ${X11_LIBRARIES})
# The wrapper gives the test an X server of its own and stops it before it returns.
find_program(VU_XVFB Xvfb)
if(VU_XVFB)
  add_test(NAME tst_capslock_x11
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-on-xvfb.sh $<TARGET_FILE:tst_capslock_x11>)
  set(vu_x11_env ${VU_TEST_ENV})
  list(FILTER vu_x11_env EXCLUDE REGEX "^QT_QPA_PLATFORM=")
  list(APPEND vu_x11_env "QT_QPA_PLATFORM=xcb")
  # The X keyboard library that Qt's xcb platform loads hands strndup a name that is
  # bounded but not terminated, which strict string checking takes for an overflow.
  list(TRANSFORM vu_x11_env REPLACE "strict_string_checks=1" "strict_string_checks=0")
  set_tests_properties(tst_capslock_x11 PROPERTIES TIMEOUT 120 ENVIRONMENT "${vu_x11_env}")
else()
  message(WARNING "Xvfb not found: the Caps Lock test on an X server is not registered")
endif()

# The wrapper itself: it stops its server, and killing it ends server and command.
vu_add_test(tst_xvfbwrapper SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_xvfbwrapper.cpp)
target_compile_definitions(tst_xvfbwrapper PRIVATE VU_XVFB_WRAPPER="${CMAKE_CURRENT_LIST_DIR}/run-on-xvfb.sh")
