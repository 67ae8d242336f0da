# velmo_def_export_lines(def_file var): the lines of a module-definition
# file's EXPORTS section, without comments and blank lines. Included by
# VelmoTargets.cmake and by the scripts run with cmake -P.
function(velmo_def_export_lines def_file var)
  file(STRINGS ${def_file} def_lines)
  set(lines "")
  set(in_exports FALSE)
  foreach(line IN LISTS def_lines)
    string(REGEX REPLACE ";.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line MATCHES "^EXPORTS")
      set(in_exports TRUE)
    elseif(in_exports AND NOT line STREQUAL "")
      list(APPEND lines "${line}")
    endif()
  endforeach()
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()
