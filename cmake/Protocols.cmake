# The five protocol schemas, compiled at build time into one library.
set(VU_PROTO_FILES
  ${CMAKE_CURRENT_SOURCE_DIR}/uidlg_proto/uidlg.proto
  ${CMAKE_CURRENT_SOURCE_DIR}/vezaze_proto/menu.proto
  ${CMAKE_CURRENT_SOURCE_DIR}/vuhub_proto/vuhub.proto
  ${CMAKE_CURRENT_SOURCE_DIR}/dorave_proto/dorave.proto
  ${CMAKE_CURRENT_SOURCE_DIR}/dictedit_proto/dictedit.proto)

add_library(vuproto STATIC)
set_target_properties(vuproto PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF POSITION_INDEPENDENT_CODE ON)
set(VU_PROTO_OUT ${CMAKE_CURRENT_BINARY_DIR}/proto)
file(MAKE_DIRECTORY ${VU_PROTO_OUT})
foreach(proto ${VU_PROTO_FILES})
  if(EXISTS ${proto})
    target_sources(vuproto PRIVATE ${proto})
  endif()
endforeach()
protobuf_generate(TARGET vuproto LANGUAGE cpp APPEND_PATH PROTOC_OUT_DIR ${VU_PROTO_OUT})
target_include_directories(vuproto PUBLIC ${VU_PROTO_OUT} ${Protobuf_INCLUDE_DIRS})
target_link_libraries(vuproto PUBLIC protobuf::libprotobuf)
