# The manual page and the completions: the copies in tools/manual/ are what the command table
# gives, groff renders the page without a warning, and bash completes commands, options,
# option values and file names from the completion. Native builds only (the generator and
# the shells run on the build machine).
cmake_policy(VERSION 3.25)
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${MANUAL} ${WORK} RESULT_VARIABLE code)
if(code)
  message(FATAL_ERROR "cssfilter_manual failed: ${code}")
endif()
foreach(file cssfilter.1 cssfilter.bash _cssfilter)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${file} ${KEPT}/${file} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "tools/manual/${file} is not what the command table gives; "
                        "write it anew with: cmake --build --preset dev --target update_manual")
  endif()
endforeach()

# -P-bcu: plain text, without the overstrikes of bold and underlined text.
execute_process(COMMAND groff -man -ww -Tutf8 -P-bcu ${KEPT}/cssfilter.1 RESULT_VARIABLE code OUTPUT_VARIABLE page
                ERROR_VARIABLE warnings)
if(code OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -man -ww: exit ${code}\n${warnings}")
endif()
foreach(expected "cssfilter import \\[OPTIONS\\] IN.css OUT.doc" "--skip-unwritable" "EXIT STATUS" "11 +Style names")
  if(NOT page MATCHES "${expected}")
    message(FATAL_ERROR "the rendered page lacks \"${expected}\":\n${page}")
  endif()
endforeach()

# Each row: the words on the command line (the last one being completed) -> the completions,
# sorted.
file(WRITE ${WORK}/files/article.css "")
file(WRITE ${WORK}/files/article.doc "")
set(completions
  "cssfilter im|import"
  "cssfilter |--help --version build convert dump export import wrap"
  "cssfilter convert --|--encoding --force --help --html --report --skip-at-rule-blocks --skip-unwritable --strict"
  "cssfilter dump --|--help --json"
  "cssfilter import --encoding u|utf-8"
  "cssfilter import --encoding = a|ansi auto"
  "cssfilter convert --encoding =|ansi auto utf-8"
  "cssfilter import --encoding ansi art|article.css article.doc"
  "cssfilter convert --report = j|json"
  "cssfilter convert --report art|article.css article.doc"
  "cssfilter convert --html art|article.css article.doc"
)
foreach(row IN LISTS completions)
  string(REPLACE "|" ";" parts "${row}")
  list(GET parts 0 words)
  list(GET parts 1 expected)
  # A trailing blank in the row's words is an empty word being completed.
  set(last "")
  if(words MATCHES " $")
    set(last "''")
  endif()
  set(script "source '${KEPT}/cssfilter.bash'; COMP_WORDS=(${words}${last}); ")
  string(APPEND script "COMP_CWORD=$((\${#COMP_WORDS[@]} - 1)); _cssfilter; printf '%s\\n' \"\${COMPREPLY[@]}\" | LC_ALL=C sort | paste -sd ' '")
  execute_process(COMMAND bash -c "${script}" WORKING_DIRECTORY ${WORK}/files RESULT_VARIABLE code
                  OUTPUT_VARIABLE got OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(code OR NOT got STREQUAL expected)
    message(FATAL_ERROR "completing \"${words}\": got \"${got}\", expected \"${expected}\"")
  endif()
endforeach()

find_program(zsh zsh)
if(zsh)
  execute_process(COMMAND ${zsh} -n ${KEPT}/_cssfilter RESULT_VARIABLE code ERROR_VARIABLE err)
  if(code)
    message(FATAL_ERROR "zsh cannot read _cssfilter:\n${err}")
  endif()
endif()
