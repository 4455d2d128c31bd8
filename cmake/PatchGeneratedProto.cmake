# Renames the one generated constant that clashes with Message::Clear():
# the nested enum value TunnelUpdate.Action.Clear becomes the C++ constant
# TunnelUpdate::Clear_. The proto name, the wire number and the JSON text stay.
# Usage: cmake -DHEADER=... -DSOURCE=... -P PatchGeneratedProto.cmake
foreach(pair "HEADER;  static constexpr Action Clear =;  static constexpr Action Clear_ ="
             "SOURCE;constexpr TunnelUpdate_Action TunnelUpdate::Clear\;;constexpr TunnelUpdate_Action TunnelUpdate::Clear_\;")
  list(GET pair 0 var)
  list(GET pair 1 from)
  list(GET pair 2 to)
  file(READ "${${var}}" text)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "Generated code changed shape: '${from}' not found in ${${var}}")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  file(WRITE "${${var}}" "${text}")
endforeach()
