# The man page and the manuals made from it. doc/bitloom.1.in is the one reference: as it is
# configured it is the Linux man page, and groff renders it as the DOS package's README.TXT
# (-rdos=1) or the Windows zip's README.txt (-rwindows=1), plain ASCII 78 columns wide, which
# a DOS text screen shows whole, with CR LF line ends. The page's recipes for making a bitmap
# are the README's, as each platform's shell reads them, and the DOS and Windows manuals show
# the README's sample, so that neither can drift from it.
#   bitloom_man_page(LINUX|DOS|WINDOWS OUTPUT)
#   bitloom_manual(DOS|WINDOWS OUTPUT)
#   bitloom_plain_news(DOS|WINDOWS NEWS OUTPUT)

set(bitloom_manual_columns 78)
# The width of a DOS text screen, and the room a Windows manual's news takes: Notepad and a
# console window are wider than DOS's.
set(bitloom_dos_columns 80)
set(bitloom_windows_columns 100)
# groff's body text stands 7 columns in, and a recipe 4 more: the room left for its lines.
math(EXPR bitloom_recipe_columns "${bitloom_manual_columns} - 7")

# Writes TEXT into the file OUTPUT with CR LF line ends, as DOS and Windows users read it.
function(bitloom_write_crlf output text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${output} "${text}")
endfunction()

# TEXT as lines groff prints as they stand in no-fill mode, into OUT: each backslash as
# groff's "\e", and each line led by "\&" so that none is read as a request.
function(bitloom_roff_literal out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" "\n\\&" text "\\&${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The lines of every README recipe of KIND (sh or python), as tests/support/recipe-blocks.sh
# reads them, four spaces in and as PLATFORM's shell reads them, into OUT. On Linux and DOS,
# whose users run them on a POSIX system, a line too wide for the page is cut after its last
# "|" that fits, where the shell reads on, or else at its last space that fits, before a "\\";
# cmd reads no line that ends in "|" as going on, so on Windows a line is cut only at a
# space, before a "^". On Windows ImageMagick is called as magick: ImageMagick 7 and every
# ImageMagick for Windows is called so there, and convert is Windows' own tool for
# converting a FAT volume to NTFS.
function(bitloom_recipe_lines out readme kind platform)
  execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/recipe-blocks.sh ${readme} ${kind}
                  OUTPUT_VARIABLE blocks COMMAND_ERROR_IS_FATAL ANY)
  set(columns ${bitloom_recipe_columns})
  if(platform STREQUAL "WINDOWS")
    set(mark "^")
  else()
    set(mark "\\")
  endif()
  string(REPLACE ";" "<semicolon>" blocks "${blocks}")
  string(REGEX REPLACE "\n$" "" blocks "${blocks}")
  string(REPLACE "\n" ";" lines "${blocks}")
  set(result "")
  foreach(line IN LISTS lines)
    # A block ends where the next begins.
    if(line MATCHES "^@@")
      if(NOT result STREQUAL "")
        string(APPEND result "\n")
      endif()
      continue()
    endif()
    set(line "    ${line}")
    if(platform STREQUAL "WINDOWS" AND kind STREQUAL "sh")
      string(REGEX REPLACE "^    convert " "    magick " line "${line}")
    endif()
    string(LENGTH "${line}" length)
    while(length GREATER columns)
      string(SUBSTRING "${line}" 0 ${columns} head)
      set(cut -1)
      if(NOT platform STREQUAL "WINDOWS")
        string(FIND "${head}" "| " cut REVERSE)
      endif()
      if(cut GREATER_EQUAL 0)
        math(EXPR rest_at "${cut} + 2")
        math(EXPR cut "${cut} + 1")
        string(SUBSTRING "${line}" 0 ${cut} head)
      else()
        # Room for " " and the mark after the cut, never in the indent.
        math(EXPR room "${columns} - 2")
        string(SUBSTRING "${line}" 0 ${room} head)
        string(FIND "${head}" " " cut REVERSE)
        if(cut LESS 9)
          message(FATAL_ERROR "a ${kind} recipe of the README cannot be cut for ${platform}: ${line}")
        endif()
        math(EXPR rest_at "${cut} + 1")
        string(SUBSTRING "${line}" 0 ${cut} head)
        string(APPEND head " ${mark}")
      endif()
      string(SUBSTRING "${line}" ${rest_at} -1 rest)
      string(APPEND result "${head}\n")
      set(line "        ${rest}")
      string(LENGTH "${line}" length)
    endwhile()
    string(APPEND result "${line}\n")
  endforeach()
  string(REPLACE "<semicolon>" ";" result "${result}")
  bitloom_roff_literal(result "${result}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The lines of the README's first plain fenced block, the sample and its listing, four
# spaces in, into OUT.
function(bitloom_sample_lines out readme)
  file(READ ${readme} markdown)
  string(FIND "${markdown}" "\n```\n" start)
  if(start LESS 0)
    message(FATAL_ERROR "no sample block in the README")
  endif()
  math(EXPR start "${start} + 5")
  string(SUBSTRING "${markdown}" ${start} -1 rest)
  string(FIND "${rest}" "\n```" end)
  string(SUBSTRING "${rest}" 0 ${end} block)
  string(REPLACE "\n" "\n    " block "    ${block}")
  bitloom_roff_literal(block "${block}")
  set(${out} "${block}" PARENT_SCOPE)
endfunction()

# Writes the reference as PLATFORM's users get it into OUTPUT: the Linux man page, or the
# page a DOS or Windows manual is rendered from.
function(bitloom_man_page platform output)
  set(readme ${PROJECT_SOURCE_DIR}/README.md)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme}
               ${PROJECT_SOURCE_DIR}/doc/bitloom.1.in
               ${PROJECT_SOURCE_DIR}/tests/support/recipe-blocks.sh)
  set(BITLOOM_SAMPLE "")
  if(NOT platform STREQUAL "LINUX")
    bitloom_sample_lines(BITLOOM_SAMPLE ${readme})
  endif()
  bitloom_recipe_lines(BITLOOM_RECIPES ${readme} sh ${platform})
  bitloom_recipe_lines(BITLOOM_PYTHON_RECIPE ${readme} python ${platform})
  configure_file(${PROJECT_SOURCE_DIR}/doc/bitloom.1.in ${output} @ONLY)
endfunction()

# Writes PLATFORM's manual into OUTPUT. groff's warnings, a character outside ASCII or a line
# wider than the page fail the configure.
function(bitloom_manual platform output)
  find_program(BITLOOM_GROFF groff REQUIRED)
  string(TOLOWER ${platform} register)
  bitloom_man_page(${platform} ${output}.1)
  execute_process(COMMAND ${BITLOOM_GROFF} -man -T ascii -P -c -P -b -P -u -ww -rcR=1
                          -rLL=${bitloom_manual_columns}n -r${register}=1 ${output}.1
                  OUTPUT_VARIABLE text ERROR_VARIABLE warnings COMMAND_ERROR_IS_FATAL ANY)
  if(NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff warns of the ${platform} manual:\n${warnings}")
  endif()
  if(NOT text MATCHES "^[\n -~]*$")
    message(FATAL_ERROR "the ${platform} manual holds characters outside ASCII")
  endif()
  # A list's item cannot end in a backslash, which would keep it from being cut there.
  string(REPLACE ";" "<semicolon>" lines "${text}")
  string(REPLACE "\\" "<backslash>" lines "${lines}")
  string(REPLACE "\n" ";" lines "${lines}")
  foreach(line IN LISTS lines)
    string(REPLACE "<semicolon>" ";" line "${line}")
    string(REPLACE "<backslash>" "\\" line "${line}")
    string(LENGTH "${line}" length)
    if(length GREATER bitloom_manual_columns)
      message(FATAL_ERROR "a line of the ${platform} manual is wider than ${bitloom_manual_columns} columns: ${line}")
    endif()
  endforeach()
  bitloom_write_crlf(${output} "${text}")
endfunction()

# Writes the news for DOS or Windows users, who read it with `type` or Notepad: NEWS.md as
# plain text, a heading underlined instead of marked with "#", code without its backticks,
# CR LF line ends; a line wider than the platform's screen fails the configure.
function(bitloom_plain_news platform news output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${news})
  file(READ ${news} markdown)
  string(REPLACE ";" "<semicolon>" markdown "${markdown}")
  string(REPLACE "`" "" markdown "${markdown}")
  string(REPLACE "\n" ";" lines "${markdown}")
  set(widest ${bitloom_windows_columns})
  if(platform STREQUAL "DOS")
    set(widest ${bitloom_dos_columns})
  endif()
  set(result "")
  foreach(line IN LISTS lines)
    string(REPLACE "<semicolon>" ";" line "${line}")
    if(line MATCHES "^(#+) (.*)$")
      set(title "${CMAKE_MATCH_2}")
      set(rule "-")
      if(CMAKE_MATCH_1 STREQUAL "#")
        set(rule "=")
      endif()
      string(LENGTH "${title}" title_length)
      string(REPEAT "${rule}" ${title_length} underline)
      set(line "${title}\n${underline}")
    endif()
    string(LENGTH "${line}" length)
    if(length GREATER widest)
      message(FATAL_ERROR "a line of the ${platform} news is wider than ${widest} columns: ${line}")
    endif()
    string(APPEND result "${line}\n")
  endforeach()
  string(REGEX REPLACE "\n$" "" result "${result}")
  if(result MATCHES "[*_]{2}|\\]\\(|<!--")
    message(FATAL_ERROR "the ${platform} news holds Markdown the renderer does not take out")
  endif()
  bitloom_write_crlf(${output} "${result}")
endfunction()
