# Prints the flags that cmake/dos.cmake compiles the DOS sources as, on one line, for a tool
# that reads the sources as that build does: cmake -P cmake/print-dos-source-flags.cmake
include(${CMAKE_CURRENT_LIST_DIR}/dos.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${BITLOOM_DOS_SOURCE_FLAGS}")
