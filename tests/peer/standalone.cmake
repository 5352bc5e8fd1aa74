# A small program that serves the scripted hub and menu server on loopback, so that the
# client can be started against it by hand (scripts/run.sh does so). The fragment is read
# both by the peer's folder and by the tests' fragment glob: the first reading makes it.
if(TARGET vupeer AND NOT TARGET vupeer_standalone)
  add_executable(vupeer_standalone ${CMAKE_CURRENT_LIST_DIR}/standalone/main.cpp)
  set_target_properties(vupeer_standalone PROPERTIES AUTOMOC ON)
  target_compile_options(vupeer_standalone PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_link_libraries(vupeer_standalone PRIVATE vupeer)
endif()
