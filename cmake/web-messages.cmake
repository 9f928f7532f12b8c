# Writes OUTPUT, a script of the page's that gives each message of the program what the
# README's table of messages says it means: the table's rows, each a message in backticks and
# the text of its "When" column. Usage: cmake -DREADME=... -DOUTPUT=... -P web-messages.cmake
file(STRINGS ${README} lines)
set(entries "")
set(in_table OFF)
foreach(table_row IN LISTS lines)
  if(table_row STREQUAL "| Message | Blank line before | When |")
    set(in_table ON)
    continue()
  elseif(NOT table_row MATCHES "^\\|")
    set(in_table OFF)
  endif()
  if(NOT in_table)
    continue()
  endif()
  # | `Message` (/ `Second line`) | Blank line before | When |
  if(NOT table_row MATCHES "^\\| `([^`]+)`[^|]*\\| [a-z]+ \\| (.+) \\|$")
    continue()
  endif()
  set(message "${CMAKE_MATCH_1}")
  set(meaning "${CMAKE_MATCH_2}")
  string(REPLACE "`" "" meaning "${meaning}")
  string(REPLACE "\\" "\\\\" meaning "${meaning}")
  string(REPLACE "\"" "\\\"" meaning "${meaning}")
  string(REPLACE "\"" "\\\"" message "${message}")
  string(APPEND entries "  [\"${message}\", \"${meaning}\"],\n")
endforeach()
if(entries STREQUAL "")
  message(FATAL_ERROR "no table of messages in ${README}")
endif()
file(WRITE ${OUTPUT} "// Made by the build from the README's table of messages: what each message means.
\"use strict\";
const kMessageMeanings = new Map([
${entries}]);
")
