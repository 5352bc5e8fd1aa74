vu_add_test(tst_desktop SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_desktop.cpp)
vu_add_test(tst_capslock SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_capslock.cpp)

# Caps Lock on a real X server: a virtual one, on the xcb platform instead of offscreen.
vu_add_x11_test(tst_capslock_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_capslock_x11.cpp LIBS ${X11_LIBRARIES})

# The wrapper itself: it stops its server, and killing it ends server and command.
vu_add_test(tst_xvfbwrapper SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_xvfbwrapper.cpp)
target_compile_definitions(tst_xvfbwrapper PRIVATE VU_XVFB_WRAPPER="${VU_XVFB_WRAPPER}")
