# The Qt and gRPC headers nearly every source file of ours reads, compiled
# once per tree and reused: reading them was most of each file's compile.
#
# A precompiled header is only read with the flags it was made with, and must
# not define a macro its user does not, or defines differently. So it is made
# with only the definitions all our code shares (Qt's per-module and Qt
# Test's per-folder definitions differ between targets), Qt Test's headers
# stay out of it (they choose the application class by the modules a test
# links), and every user compiles with gRPC's -pthread.

# orvane_add_common_headers(OWNER): an object library that makes the header
# with the compile options of the directory it is called from.
function(orvane_add_common_headers owner)
  add_library(${owner} OBJECT "${PROJECT_SOURCE_DIR}/cmake/CommonHeaders.cpp")
  target_link_libraries(${owner} PRIVATE Qt6::Core velmux_proto orvane_warnings)
  target_include_directories(${owner} SYSTEM PRIVATE
    $<TARGET_PROPERTY:Qt6::Quick,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:Qt6::Network,INTERFACE_INCLUDE_DIRECTORIES>)
  target_precompile_headers(${owner} PRIVATE
    <QtCore/QtCore> <QtGui/QtGui> <QtNetwork/QtNetwork> <QtQml/QtQml> <QtQuick/QtQuick>
    <grpcpp/grpcpp.h> <velmux.grpc.pb.h>)
endfunction()

# orvane_use_common_headers(OWNER TARGET...)
function(orvane_use_common_headers owner)
  foreach(target IN LISTS ARGN)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    target_compile_options(${target} PRIVATE -pthread)
  endforeach()
endfunction()

# orvane_use_common_headers_in(OWNER DIRECTORY...): for every target of ours
# (those built with our warnings) defined in the directories.
function(orvane_use_common_headers_in owner)
  foreach(dir IN LISTS ARGN)
    get_directory_property(targets DIRECTORY "${dir}" BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND "orvane_warnings" IN_LIST libraries)
        orvane_use_common_headers(${owner} ${target})
      endif()
    endforeach()
  endforeach()
endfunction()
