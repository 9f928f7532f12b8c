# The web build (emcmake cmake): the program as a WebAssembly module that the page in web/
# starts afresh for every conversion, and the page itself, ready to open, in page/.
#
# Every conversion gets a new instance: the runtime closes standard output when main returns,
# so an instance runs main once. The run keeps its block buffer on the stack, so the stack's
# size is set here rather than left to emscripten's default, with room to spare.
set(BITLOOM_WEB_STACK 262144)
set(bitloom_web_options
  -sMODULARIZE=1 -sEXPORT_NAME=createBitloom -sINVOKE_RUN=0 -sEXIT_RUNTIME=1
  -sFORCE_FILESYSTEM=1 -sEXPORTED_RUNTIME_METHODS=callMain,FS -sENVIRONMENT=web
  -sTOTAL_STACK=${BITLOOM_WEB_STACK} -sALLOW_MEMORY_GROWTH=0)
# The page loads one classic script with the module inside: from file:// a browser loads
# neither an ES module nor a separate .wasm. Compiled as the instance starts, from the bytes
# inside, rather than fetched from its own data: address, which the page's policy forbids.
target_link_options(bitloom PRIVATE ${bitloom_web_options} -sSINGLE_FILE=1
  -sWASM_ASYNC_COMPILATION=0)
set_target_properties(bitloom PROPERTIES SUFFIX .js)

# For the end-to-end tests under Node.js: the same program with the stack and the runtime's
# own checks on, and its .wasm beside it, which the test runner hands the module itself.
add_executable(bitloom_checked src/app/main.cpp)
target_link_libraries(bitloom_checked PRIVATE bitloom_core bitloom_platform bitloom_warnings)
target_link_options(bitloom_checked PRIVATE ${bitloom_web_options} -sSTACK_OVERFLOW_CHECK=2
  -sASSERTIONS=1)
set_target_properties(bitloom_checked PROPERTIES SUFFIX .js)

# The rows of the README's table whose header line is HEADER, each row's cells joined by
# "<cell>" and without backticks, into OUT (a list), as tests/support/readme-table.sh reads
# them.
function(bitloom_table_rows out readme header)
  execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/readme-table.sh ${readme} ${header}
                  OUTPUT_VARIABLE table COMMAND_ERROR_IS_FATAL ANY)
  if(table STREQUAL "")
    message(FATAL_ERROR "no table \"${header}\" in the README")
  endif()
  string(REPLACE ";" "<semicolon>" table "${table}")
  string(REPLACE "\t" "<cell>" table "${table}")
  string(REGEX REPLACE "\n$" "" table "${table}")
  string(REPLACE "\n" ";" rows "${table}")
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# What each message means, in the words of the README's table of messages, for the page to
# show beside a message: a script that sets kMessageMeanings, a Map from a message's first
# line to its "When" column.
function(bitloom_message_meanings output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
  bitloom_table_rows(rows ${PROJECT_SOURCE_DIR}/README.md "| Message | Blank line before | When |")
  set(entries "")
  foreach(table_row IN LISTS rows)
    # Message<cell>blank line before<cell>when, none of them holding a semicolon of its own.
    string(REPLACE "<semicolon>" "," table_row "${table_row}")
    string(REPLACE "\"" "\\\"" table_row "${table_row}")
    string(REPLACE "<cell>" ";" cells "${table_row}")
    list(GET cells 0 message)
    list(GET cells 2 meaning)
    # A message of two lines is shown by its first.
    string(REGEX REPLACE " / .*$" "" message "${message}")
    string(APPEND entries "  [\"${message}\", \"${meaning}\"],\n")
  endforeach()
  file(WRITE ${output} "// Made by the build from the README's table of messages.
\"use strict\";
const kMessageMeanings = new Map([
${entries}]);
")
endfunction()
bitloom_message_meanings(${PROJECT_BINARY_DIR}/web/messages.js)

# The page as it is shipped, ready to open from page/index.html: its own files from web/, the
# module and the meanings of the messages.
set(BITLOOM_PAGE_FOLDER ${PROJECT_BINARY_DIR}/page)
set(bitloom_page_sources index.html page.css page.js run-bitloom.js listing.js picture.js sprites-inc.js
  report.js)
set(bitloom_page_inputs)
foreach(source IN LISTS bitloom_page_sources)
  list(APPEND bitloom_page_inputs ${PROJECT_SOURCE_DIR}/web/${source})
endforeach()
list(APPEND bitloom_page_inputs ${PROJECT_BINARY_DIR}/web/messages.js)
set(bitloom_page_files)
foreach(input IN LISTS bitloom_page_inputs)
  get_filename_component(name ${input} NAME)
  add_custom_command(OUTPUT ${BITLOOM_PAGE_FOLDER}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${input} ${BITLOOM_PAGE_FOLDER}/${name}
    DEPENDS ${input})
  list(APPEND bitloom_page_files ${BITLOOM_PAGE_FOLDER}/${name})
endforeach()
add_custom_command(OUTPUT ${BITLOOM_PAGE_FOLDER}/bitloom.js
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:bitloom> ${BITLOOM_PAGE_FOLDER}/bitloom.js
  DEPENDS bitloom)
list(APPEND bitloom_page_files ${BITLOOM_PAGE_FOLDER}/bitloom.js)
add_custom_target(bitloom_page ALL DEPENDS ${bitloom_page_files})
