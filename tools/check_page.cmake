# The page of convert --html in headless Chromium. The page of SHEET (a path), converted
# with OPTIONS, gets page_check.js in a copy, which reads the computed styles of every
# specimen pair and checks each declaration's class against them; the browser's DOM after
# the script ran must report no disagreement and nothing that the style sheet's text
# injected into the page, and with PAIRS_REQUIRED at least one claim checked. The browser
# is $ENV{CSSFILTER_CHROMIUM}, or chromium on the PATH; without one the test says SKIPPED.
include(${CMAKE_CURRENT_LIST_DIR}/tool_test.cmake)

if(DEFINED ENV{CSSFILTER_CHROMIUM})
  set(chromium $ENV{CSSFILTER_CHROMIUM})
else()
  find_program(chromium NAMES chromium chromium-browser NO_CACHE)
endif()
if(NOT chromium)
  message(STATUS "SKIPPED: no chromium on the PATH (scripts/test installs Debian's chromium)")
  return()
endif()

get_filename_component(name ${SHEET} NAME_WE)
tool_case(0 "convert: " convert ${OPTIONS} --html ${WORK}/${name}.html ${SHEET} ${WORK}/${name}.out.css)
file(READ ${WORK}/${name}.html page)
file(READ ${CMAKE_CURRENT_LIST_DIR}/page_check.js check)
string(REPLACE "default-src 'none'; style-src 'unsafe-inline'"
               "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'" page "${page}")
string(FIND "${page}" "</body>" end REVERSE)
string(SUBSTRING "${page}" 0 ${end} head)
file(WRITE ${WORK}/${name}.check.html "${head}<script>\n${check}</script>\n</body></html>\n")

# A fresh profile for every run; the sandbox cannot start as root.
set(profile ${WORK}/${name}.profile)
file(REMOVE_RECURSE ${profile})
set(flags --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
          --disable-component-update --disable-sync --user-data-dir=${profile})
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  list(APPEND flags --no-sandbox)
endif()
execute_process(COMMAND ${chromium} ${flags} --dump-dom file://${WORK}/${name}.check.html
                OUTPUT_VARIABLE dom ERROR_VARIABLE browser_messages RESULT_VARIABLE code TIMEOUT 120)
file(REMOVE_RECURSE ${profile})
if(NOT code EQUAL 0 OR NOT dom MATCHES "<pre id=\"page-check\">page-check: ([^\n]*)\n(.*)\npage-check end")
  message(FATAL_ERROR "chromium (${code}) gave no page-check result\n${browser_messages}")
endif()
set(figures "${CMAKE_MATCH_1}")
set(disagreements "${CMAKE_MATCH_2}")
message(STATUS "${name}: ${figures}")
file(WRITE ${WORK}/${name}.disagreements.txt "${disagreements}\n")
# A sheet of which nothing comes back has no pair to check; the others must have some.
if(NOT figures MATCHES "^([0-9]+) specimen pairs, ([0-9]+) claims," OR (PAIRS_REQUIRED AND CMAKE_MATCH_2 EQUAL 0))
  message(FATAL_ERROR "${name}: ${figures}: no claim checked")
endif()
if(NOT figures MATCHES "^[0-9]+ specimen pairs, [0-9]+ claims, [0-9]+ confirmed \\([^)]*\\), 0 disagreements, [0-9]+ not checked, 0 injected")
  message(FATAL_ERROR "${name}: ${figures}\n${disagreements}")
endif()
