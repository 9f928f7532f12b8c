# Writes a platform's manual, README.TXT of the FreeDOS package or README.txt of the Windows
# zip: its template with the README's sample, its message table, its table of what a failed
# run leaves behind, its recipes for making a bitmap and its batch files for the platform filled in, so
# that the manual cannot drift from the README. The README speaks to users of every system;
# each table cell and recipe is rendered for the one platform, and a cell that still speaks
# of what that platform does not have fails the configure, so that a new row is rendered
# rather than copied. The result is plain ASCII with CR LF line ends, at most 80 columns on
# DOS (100 on Windows), and every underline as long as its title; anything else fails the
# configure.
#   bitloom_manual(DOS|WINDOWS README TEMPLATE OUTPUT)
#   bitloom_plain_news(DOS|WINDOWS NEWS OUTPUT)

set(bitloom_manual_width 78)
# The width of a DOS text screen, and the room a Windows manual and its news take: Notepad
# and a console window are wider than DOS's.
set(bitloom_dos_columns 80)
set(bitloom_windows_columns 100)

# Writes TEXT into the file OUTPUT with CR LF line ends, as DOS and Windows users read it.
function(bitloom_write_crlf output text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${output} "${text}")
endfunction()

# The words of TEXT wrapped to the manual's width, each line after INDENT, into OUT.
function(bitloom_wrap out text indent)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REGEX MATCHALL "[^ ]+" words "${text}")
  set(result "")
  set(line "")
  foreach(word IN LISTS words)
    if(line STREQUAL "")
      set(line "${indent}${word}")
    else()
      string(REPLACE "<semicolon>" ";" measured "${line} ${word}")
      string(LENGTH "${measured}" length)
      if(length GREATER bitloom_manual_width)
        string(APPEND result "${line}\n")
        set(line "${indent}${word}")
      else()
        string(APPEND line " ${word}")
      endif()
    endif()
  endforeach()
  string(APPEND result "${line}\n")
  string(REPLACE "<semicolon>" ";" result "${result}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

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

# The lines of every fenced block after a "<!-- recipe: KIND -->" or "<!-- recipe: KIND
# NAME -->" line, as tests/support/recipe-blocks.sh reads them, indented by four spaces, into
# OUT. With WRAP, a pipeline wider than a DOS screen is cut after a "|", where a POSIX shell
# reads on. With a CONTINUATION, a line still wider than COLUMNS is cut at its last space
# that fits and goes on after the CONTINUATION, the shell's mark of a line that goes on
# ("\\" for a POSIX shell, "^" for cmd). On WINDOWS a shell recipe calls ImageMagick as
# magick: ImageMagick 7 and every ImageMagick for Windows is called so there, and convert is
# Windows' own tool for converting a FAT volume to NTFS. The batch files of a platform (KIND
# dos or windows) are not the README's but examples/KIND/'s, as tests/support/batch-blocks.sh
# reads them.
function(bitloom_recipe_blocks out readme kind wrap continuation columns platform)
  if(kind MATCHES "^(dos|windows)$")
    set(reader ${PROJECT_SOURCE_DIR}/tests/support/batch-blocks.sh ${kind})
  else()
    set(reader ${PROJECT_SOURCE_DIR}/tests/support/recipe-blocks.sh ${readme} ${kind})
  endif()
  execute_process(COMMAND sh ${reader} OUTPUT_VARIABLE blocks COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE ";" "<semicolon>" blocks "${blocks}")
  string(REGEX REPLACE "\n$" "" blocks "${blocks}")
  string(REPLACE "\n" ";" lines "${blocks}")
  set(result "")
  set(first ON)
  foreach(line IN LISTS lines)
    if(line MATCHES "^@@ ?(.*)$")
      # A block ends where the next begins.
      if(NOT first)
        string(APPEND result "\n")
      endif()
      set(first OFF)
      # A named recipe, such as a batch file, is shown under its name.
      if(NOT CMAKE_MATCH_1 STREQUAL "")
        string(APPEND result "  ${CMAKE_MATCH_1}:\n\n")
      endif()
      continue()
    endif()
    # A line too wide for the page goes on after its last "|" that fits, or its last space
    # before the shell's mark of a line that goes on.
    set(line "    ${line}")
    if(platform STREQUAL "WINDOWS" AND kind STREQUAL "sh")
      string(REGEX REPLACE "^    convert " "    magick " line "${line}")
    endif()
    string(LENGTH "${line}" length)
    while(length GREATER columns)
      string(SUBSTRING "${line}" 0 ${columns} head)
      set(cut -1)
      if(wrap)
        string(FIND "${head}" "| " cut REVERSE)
      endif()
      if(cut GREATER_EQUAL 0)
        math(EXPR rest_at "${cut} + 2")
        string(SUBSTRING "${line}" 0 ${rest_at} head)
        string(REGEX REPLACE " +$" "" head "${head}")
      elseif(NOT continuation STREQUAL "")
        # Room for " " and the mark after the cut.
        string(LENGTH "${continuation}" mark_length)
        math(EXPR room "${columns} - 1 - ${mark_length}")
        string(SUBSTRING "${line}" 0 ${room} head)
        string(FIND "${head}" " " cut REVERSE)
        # Never in the indent.
        if(cut LESS 9)
          break()
        endif()
        math(EXPR rest_at "${cut} + 1")
        string(SUBSTRING "${line}" 0 ${cut} head)
        set(head "${head} ${continuation}")
      else()
        break()
      endif()
      string(SUBSTRING "${line}" ${rest_at} -1 rest)
      string(APPEND result "${head}\n")
      set(line "        ${rest}")
      string(LENGTH "${line}" length)
    endwhile()
    string(APPEND result "${line}\n")
  endforeach()
  if(NOT first)
    string(APPEND result "\n")
  endif()
  string(REPLACE "<semicolon>" ";" result "${result}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# A cell of the README's tables that says when or what, as PLATFORM's users read it, into OUT.
# A message cell is never rendered: it holds the program's own words.
function(bitloom_render_cell out text platform)
  # Neither system has FIFOs, nor /dev paths.
  string(REPLACE ", a FIFO or a device" " or a device" text "${text}")
  string(REPLACE "a FIFO or pipe, " "" text "${text}")
  string(REPLACE ", a FIFO)" ")" text "${text}")
  string(REPLACE ", a FIFO, " ", " text "${text}")
  string(REPLACE " or a FIFO" "" text "${text}")
  string(REPLACE "/dev/null or NUL" "NUL" text "${text}")
  if(platform STREQUAL "DOS")
    # DOS runs one program at a time.
    string(REPLACE ", another run busy in the same folder" "" text "${text}")
    string(REPLACE " or is written to by another program while it is copied" "" text "${text}")
    string(REPLACE ", or, on DOS, is " ", or is " text "${text}")
    string(REPLACE ", or, on DOS, " ", or " text "${text}")
    string(REPLACE ", or (DOS) " ", or " text "${text}")
    string(REPLACE "sprite.txt" "SPRITE.TXT" text "${text}")
    string(REPLACE "sprite.tmp" "SPRITE.TMP" text "${text}")
    set(foreign "FIFO|/dev/|on DOS|\\(DOS\\)|another (run|program)")
  else()
    string(REGEX REPLACE ", or,? (on DOS,|\\(DOS\\)) [^|]*$" "" text "${text}")
    string(REPLACE ", another run busy" ", or another run busy" text "${text}")
    set(foreign "FIFO|/dev/|DOS")
  endif()
  if(text MATCHES "${foreign}")
    message(FATAL_ERROR "the ${platform} manual cannot render this cell of the README: ${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The lines of the README's first plain fenced block, the sample and its listing, indented by
# four spaces, into OUT.
function(bitloom_sample_block out markdown)
  string(FIND "${markdown}" "\n```\n" start)
  if(start LESS 0)
    message(FATAL_ERROR "no sample block in the README")
  endif()
  math(EXPR start "${start} + 5")
  string(SUBSTRING "${markdown}" ${start} -1 rest)
  string(FIND "${rest}" "\n```" end)
  string(SUBSTRING "${rest}" 0 ${end} block)
  string(REPLACE "\n" "\n    " block "    ${block}")
  set(${out} "${block}" PARENT_SCOPE)
endfunction()

function(bitloom_manual platform readme template output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/tests/support/readme-table.sh
               ${PROJECT_SOURCE_DIR}/tests/support/recipe-blocks.sh
               ${PROJECT_SOURCE_DIR}/tests/support/batch-blocks.sh
               ${PROJECT_SOURCE_DIR}/examples/dos/MAKEALL.BAT
               ${PROJECT_SOURCE_DIR}/examples/dos/CONVERT1.BAT
               ${PROJECT_SOURCE_DIR}/examples/windows/MAKEALL.BAT
               ${PROJECT_SOURCE_DIR}/examples/windows/CONVERT1.BAT)
  file(READ ${readme} markdown)
  if(platform STREQUAL "DOS")
    set(listing_name SPRITE.TXT)
    set(scratch_name SPRITE.TMP)
    set(batch_kind dos)
    set(wrap_recipes ON)
    set(widest ${bitloom_dos_columns})
  else()
    set(listing_name sprite.txt)
    set(scratch_name sprite.tmp)
    set(batch_kind windows)
    set(wrap_recipes OFF)
    # Room for a recipe on one line.
    set(widest ${bitloom_windows_columns})
  endif()

  bitloom_table_rows(rows ${readme} "| Message | Blank line before | When |")
  set(messages "")
  foreach(row IN LISTS rows)
    string(REPLACE "<cell>" ";" cells "${row}")
    list(GET cells 0 message)
    list(GET cells 1 blank)
    list(GET cells 2 situation)
    string(REPLACE "<semicolon>" ";" situation "${situation}")
    bitloom_render_cell(situation "${situation}" ${platform})
    # A message of two lines is written as two.
    string(REPLACE " / " ";" message_lines "${message}")
    foreach(message_line IN LISTS message_lines)
      bitloom_wrap(text "${message_line}" "  ")
      string(APPEND messages "${text}")
    endforeach()
    bitloom_wrap(text "When: ${situation}. Empty line before it: ${blank}." "      ")
    string(APPEND messages "${text}\n")
  endforeach()

  bitloom_table_rows(rows ${readme} "| Failure | `sprite.txt` | `sprite.tmp` |")
  set(left_behind "")
  foreach(row IN LISTS rows)
    string(REPLACE "<cell>" ";" cells "${row}")
    list(GET cells 0 failure)
    # A row of DOS's own is DOS's alone, and one of the other systems' is not DOS's.
    if(failure MATCHES "^on DOS, (.*)$")
      if(NOT platform STREQUAL "DOS")
        continue()
      endif()
      set(failure "${CMAKE_MATCH_1}")
    elseif(failure MATCHES "^on Linux and Windows, (.*)$")
      if(platform STREQUAL "DOS")
        continue()
      endif()
      set(failure "${CMAKE_MATCH_1}")
    endif()
    list(GET cells 1 listing)
    list(GET cells 2 scratch)
    foreach(cell failure listing scratch)
      string(REPLACE "<semicolon>" ";" ${cell} "${${cell}}")
      bitloom_render_cell(${cell} "${${cell}}" ${platform})
    endforeach()
    bitloom_wrap(text "${failure}:" "  ")
    string(APPEND left_behind "${text}")
    bitloom_wrap(text "${listing_name}: ${listing}." "      ")
    string(APPEND left_behind "${text}")
    bitloom_wrap(text "${scratch_name}: ${scratch}." "      ")
    string(APPEND left_behind "${text}\n")
  endforeach()

  # cmd reads no line that ends in "|" as going on, so on Windows a recipe is cut only at a
  # space, before a "^"; a POSIX shell reads on after a "|" or a "\\".
  if(platform STREQUAL "WINDOWS")
    set(continuation "^")
  else()
    set(continuation "\\")
  endif()
  bitloom_recipe_blocks(BITLOOM_RECIPES ${readme} sh ${wrap_recipes} "${continuation}" ${widest}
                        ${platform})
  bitloom_recipe_blocks(BITLOOM_PYTHON_RECIPE ${readme} python ${wrap_recipes} "" ${widest}
                        ${platform})
  bitloom_recipe_blocks(BITLOOM_BATCH ${readme} ${batch_kind} ${wrap_recipes} "" ${widest}
                        ${platform})
  bitloom_sample_block(BITLOOM_SAMPLE "${markdown}")
  if(platform STREQUAL "WINDOWS" AND BITLOOM_RECIPES MATCHES "(^|\n) *convert ")
    message(FATAL_ERROR "a recipe of the Windows manual still calls convert")
  endif()
  string(STRIP "${messages}" BITLOOM_MESSAGES)
  set(BITLOOM_MESSAGES "  ${BITLOOM_MESSAGES}\n")
  string(STRIP "${left_behind}" BITLOOM_LEFT_BEHIND)
  set(BITLOOM_LEFT_BEHIND "  ${BITLOOM_LEFT_BEHIND}\n")
  foreach(part BITLOOM_RECIPES BITLOOM_PYTHON_RECIPE BITLOOM_BATCH)
    string(REGEX REPLACE "\n+$" "" ${part} "${${part}}")
  endforeach()

  configure_file(${template} ${output}.lf @ONLY)
  file(READ ${output}.lf text)
  if(NOT text MATCHES "^[\t\n -~]*$")
    message(FATAL_ERROR "the ${platform} manual holds characters outside ASCII")
  endif()
  # A title's underline is drawn to the title's length, whatever the version's. A backslash
  # that ends a line would keep the list from being cut there.
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\\" "<backslash>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(result "")
  set(previous "")
  foreach(line IN LISTS lines)
    string(REPLACE "<semicolon>" ";" measured "${line}")
    string(REPLACE "<backslash>" "\\" measured "${measured}")
    string(LENGTH "${measured}" length)
    if(length GREATER widest)
      message(FATAL_ERROR "a line of the ${platform} manual is wider than ${widest} columns: ${measured}")
    endif()
    if(line MATCHES "^(=|-)+$" AND NOT previous STREQUAL "")
      string(REPLACE "<semicolon>" ";" title "${previous}")
      string(REPLACE "<backslash>" "\\" title "${title}")
      string(LENGTH "${title}" title_length)
      string(REPEAT "${CMAKE_MATCH_1}" ${title_length} line)
    endif()
    string(APPEND result "${line}\n")
    set(previous "${line}")
  endforeach()
  string(REGEX REPLACE "\n$" "" result "${result}")
  string(REPLACE "<semicolon>" ";" text "${result}")
  string(REPLACE "<backslash>" "\\" text "${text}")
  bitloom_write_crlf(${output} "${text}")
endfunction()

# Writes the news for DOS or Windows users, who read it with `type` or Notepad: NEWS.md as
# plain text, a heading underlined instead of marked with "#", code without its backticks,
# CR LF line ends; its width is checked as a manual's is.
function(bitloom_plain_news platform news output)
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
