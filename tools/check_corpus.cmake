# The real-world style sheets through the tool: for each, the JSON of its import and of the
# export-form document that wrap makes builds back into the very same bytes, and convert
# says what it kept. The six framework sheets hold names the export refuses: convert lists
# them and exits 11, and exports the other styles with --skip-unwritable. Natively every
# sheet runs; under Wine (half a second per process) the nine package sheets and three of
# the highlight.js themes. One CTest test per package sheet, and one for the themes.
include(${CMAKE_CURRENT_LIST_DIR}/tool_test.cmake)

# SHEET names one sheet, or "highlightjs" for the themes.
if(SHEET STREQUAL "highlightjs")
  file(GLOB sheets ${CORPUS}/highlightjs/*.css)
  if(EMULATOR)
    list(SUBLIST sheets 0 3 sheets)
  endif()
  set(themes TRUE)
else()
  set(sheets ${CORPUS}/${SHEET})
  set(themes FALSE)
endif()
set(refusing bootstrap bulma fontawesome-all foundation materialize semantic)

foreach(sheet IN LISTS sheets)
  get_filename_component(name ${sheet} NAME_WE)
  set(base ${WORK}/corpus_${name})
  tool_case(0 ".*|^$" import ${sheet} ${base}.doc)
  tool_case(0 "" wrap ${base}.doc ${base}.export.doc)
  foreach(document ${base}.doc ${base}.export.doc)
    tool_case(0 "" dump --json ${document} STDOUT ${document}.json)
    tool_case(0 "" build ${document}.json ${document}.rebuilt)
    expect_same_bytes(${document}.rebuilt ${document})
    file(REMOVE ${document}.json ${document}.rebuilt)
  endforeach()
  if(name IN_LIST refusing AND NOT themes)
    # Why names start with '}' is said once, before the names.
    tool_case(11 "cannot be written as (a selector|selectors)[^\n]*:\n  the ([0-9]+ names that start|name that starts) with '}' (are|is) likely the text after a block nested inside an at-rule[^\n]*\n  record [0-9]+ \"}"
              convert ${sheet} ${base}.css)
    string(REGEX MATCHALL "likely" said "${last_stderr}")
    list(LENGTH said times)
    if(NOT times EQUAL 1)
      message(FATAL_ERROR "${name}: the explanation of the refused names is given ${times} times")
    endif()
    tool_case(0 "left out [0-9]+ styles? whose names? cannot be written as.*cssfilter: convert: [0-9]+ records imported, [0-9]+ rules? exported; skipped: [0-9]+ unclassified, (1 refused name|([2-9]|[1-9][0-9]+) refused names)"
              convert --skip-unwritable ${sheet} ${base}.css)
  else()
    tool_case(0 "convert: [0-9]+ records imported, [0-9]+ rules? exported; skipped: [0-9]+ unclassified, 0 refused names"
              convert ${sheet} ${base}.css)
  endif()
  string(REGEX MATCH "convert: [^\n]*" summary "${last_stderr}")
  message(STATUS "${name}: ${summary}")
  file(REMOVE ${base}.doc ${base}.export.doc ${base}.css)
endforeach()
