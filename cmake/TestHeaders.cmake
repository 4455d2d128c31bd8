# The Qt and gRPC headers nearly every test and benchmark reads, compiled
# once and reused by all of them: reading them is most of each test's
# compile. The header is compiled with only the definitions every test
# shares (Qt Test's and the other modules' differ between tests and
# folders, and a precompiled header must not define what its user does not
# or define it differently), so Qt Test's own headers stay out of it: they
# choose the application class by the modules a test links.
add_library(orvane_test_headers OBJECT "${PROJECT_SOURCE_DIR}/tests/support/TestHeaders.cpp")
target_link_libraries(orvane_test_headers PRIVATE Qt6::Core velmux_proto orvane_warnings)
target_include_directories(orvane_test_headers SYSTEM PRIVATE
  $<TARGET_PROPERTY:Qt6::Quick,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:Qt6::Network,INTERFACE_INCLUDE_DIRECTORIES>)
target_precompile_headers(orvane_test_headers PRIVATE
  <QtCore/QtCore> <QtGui/QtGui> <QtNetwork/QtNetwork> <QtQml/QtQml> <QtQuick/QtQuick>
  <grpcpp/grpcpp.h> <velmux.grpc.pb.h>)

# Uses the headers above in a test or benchmark. gRPC's headers come with
# -pthread, and a precompiled header is only read with the flags it was made
# with, so every user compiles with it too.
function(orvane_use_test_headers target)
  target_precompile_headers(${target} REUSE_FROM orvane_test_headers)
  target_compile_options(${target} PRIVATE -pthread)
endfunction()
