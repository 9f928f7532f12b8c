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
# neither an ES module nor a separate .wasm.
target_link_options(bitloom PRIVATE ${bitloom_web_options} -sSINGLE_FILE=1)
set_target_properties(bitloom PROPERTIES SUFFIX .js)

# For the end-to-end tests under Node.js: the same program with the stack and the runtime's
# own checks on, and its .wasm beside it, which the test runner hands the module itself.
add_executable(bitloom_checked src/app/main.cpp)
target_link_libraries(bitloom_checked PRIVATE bitloom_core bitloom_platform bitloom_warnings)
target_link_options(bitloom_checked PRIVATE ${bitloom_web_options} -sSTACK_OVERFLOW_CHECK=2
  -sASSERTIONS=1)
set_target_properties(bitloom_checked PROPERTIES SUFFIX .js)

# The page as it is shipped, ready to open from page/index.html: its own files from web/, the
# module, and the meaning of each message, taken from the README's table of messages so that
# the page and the README say the same.
set(BITLOOM_PAGE_FOLDER ${PROJECT_BINARY_DIR}/page)
set(bitloom_page_sources index.html page.css page.js run-bitloom.js)
set(bitloom_page_files)
foreach(source IN LISTS bitloom_page_sources)
  add_custom_command(OUTPUT ${BITLOOM_PAGE_FOLDER}/${source}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${source}
            ${BITLOOM_PAGE_FOLDER}/${source}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/${source})
  list(APPEND bitloom_page_files ${BITLOOM_PAGE_FOLDER}/${source})
endforeach()
add_custom_command(OUTPUT ${BITLOOM_PAGE_FOLDER}/bitloom.js
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:bitloom> ${BITLOOM_PAGE_FOLDER}/bitloom.js
  DEPENDS bitloom)
add_custom_command(OUTPUT ${BITLOOM_PAGE_FOLDER}/messages.js
  COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md
          -DOUTPUT=${BITLOOM_PAGE_FOLDER}/messages.js -P ${PROJECT_SOURCE_DIR}/cmake/web-messages.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/web-messages.cmake)
list(APPEND bitloom_page_files ${BITLOOM_PAGE_FOLDER}/bitloom.js ${BITLOOM_PAGE_FOLDER}/messages.js)
add_custom_target(bitloom_page ALL DEPENDS ${bitloom_page_files})
