# Writes the version script of the application library: its C entry, and every symbol that
# the given archives and objects (the apps' screens) name. Those the screens do not define
# they find in the application library; all else in it stays local.
#   cmake -DNM=nm -DOUTPUT=file -DINPUTS=a.a;b.o -P app_exports.cmake
execute_process(COMMAND ${NM} --undefined-only --format=posix ${INPUTS}
  OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed: ${errors}")
endif()
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_.$]* U" lines "${listing}")
set(names "")
foreach(line ${lines})
  string(REGEX REPLACE "^\n?([^ ]+) U$" "\\1" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(JOIN names ";\n    " body)
set(script "{\n  global:\n    zavrik_*;\n    ${body};\n  local:\n    *;\n};\n")
# Unchanged, the file keeps its time and the application library is not linked again.
file(WRITE ${OUTPUT}.new "${script}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
