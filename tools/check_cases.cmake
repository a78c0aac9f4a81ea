# The tool as a user meets it: usage, files, document forms, JSON and text encodings, each
# case with its exit code and message. The same rows run natively and, for the Windows
# build, under Wine.
include(${CMAKE_CURRENT_LIST_DIR}/tool_test.cmake)
set(data ${CMAKE_CURRENT_LIST_DIR}/testdata)

file(WRITE ${WORK}/plain.css "p { color: red }\n")
file(WRITE ${WORK}/no_rules.css "/* only a comment */\n")
file(WRITE ${WORK}/empty.css "")
file(WRITE ${WORK}/short.doc "abc")
file(MAKE_DIRECTORY ${WORK}/adir)
file(REMOVE_RECURSE ${WORK}/nodir)
tool_case(0 "" import ${WORK}/plain.css ${WORK}/plain.doc)
tool_case(0 "" wrap ${WORK}/plain.doc ${WORK}/plain.export.doc)
tool_case(0 "" dump --json ${WORK}/plain.doc STDOUT ${WORK}/plain.json)
tool_case(0 "" dump --json ${WORK}/plain.export.doc STDOUT ${WORK}/plain.export.json)
file(READ ${WORK}/plain.json plain_json)
file(READ ${WORK}/plain.export.json export_json)

# ---- Usage ----------------------------------------------------------------------------------
tool_case(0 "" --help STDOUT_MATCHES "Usage: cssfilter.*import.*export.*dump.*convert.*wrap.*build.*Exit codes")
tool_case(0 "" import --help STDOUT_MATCHES "IN.css OUT.doc.*--encoding")
tool_case(0 "" convert --help STDOUT_MATCHES "--skip-unwritable")
tool_case(0 "" --version STDOUT_MATCHES "cssfilter tool [0-9]+\\.[0-9]+\\.[0-9]+\nlibrary [0-9]+\\.[0-9]+\\.[0-9]+ \\(")
# A usage error is one message naming the command, then the hint.
set(hint "Try 'cssfilter --help' for more information.\n$")
set(import_hint "Try 'cssfilter import --help' for more information.\n$")
tool_case(2 "^cssfilter: missing command \\(one of import, export, dump, convert, wrap, build\\)\n${hint}")
tool_case(2 "^cssfilter: unknown command 'frobnicate' \\(one of import, [a-z, ]+\\)\n${hint}" frobnicate a b)
tool_case(2 "^cssfilter: unknown option '--frob'\n${hint}" --frob)
tool_case(2 "^cssfilter: import: missing operand OUT.doc\n${import_hint}" import ${WORK}/plain.css)
tool_case(2 "^cssfilter: dump: missing operand DOC\nTry 'cssfilter dump --help'" dump)
tool_case(2 "^cssfilter: import: unexpected operand 'c'\n${import_hint}" import a b c)
tool_case(2 "^cssfilter: import: unknown option '--frob'\n${import_hint}" import --frob a b)
tool_case(2 "^cssfilter: import: unknown option '-x'\n${import_hint}" import -x a b)
tool_case(2 "^cssfilter: import: --encoding: 'latin1' is not auto, ansi or utf-8\n${import_hint}"
          import --encoding latin1 a b)
tool_case(2 "^cssfilter: import: --encoding needs a value: auto, ansi or utf-8\n${import_hint}" import a b --encoding)
tool_case(2 "^cssfilter: dump: --json takes no value\n" dump --json=yes a)
# Options anywhere among the operands, in both forms; after -- every argument is an operand.
tool_case(0 "" import ${WORK}/plain.css --encoding=ansi ${WORK}/plain.ansi.doc)
expect_same_bytes(${WORK}/plain.ansi.doc ${WORK}/plain.doc)
file(WRITE ${WORK}/-dash.css "p { color: red }\n")
tool_case(0 "" import -- -dash.css -dash.doc DIRECTORY ${WORK})
expect_same_bytes(${WORK}/-dash.doc ${WORK}/plain.doc)
tool_case(0 "" dump -- - STDIN ${WORK}/plain.doc STDOUT_MATCHES "^import-form document")

# ---- Files ----------------------------------------------------------------------------------
tool_case(3 "^cssfilter: [^\n]*adir: Is a directory\n$" import ${WORK}/adir ${WORK}/out.doc)
tool_case(3 "^cssfilter: [^\n]*missing.css: No such file or directory\n$" import ${WORK}/missing.css ${WORK}/out.doc)
tool_case(3 "^cssfilter: [^\n]*adir: Is a directory\n$" import ${WORK}/plain.css ${WORK}/adir)
tool_case(3 "^cssfilter: [^\n]*nodir/out.doc: No such file or directory\n$" import ${WORK}/plain.css ${WORK}/nodir/out.doc)
# A failing conversion leaves an existing output as it was, and no temporary file behind.
file(WRITE ${WORK}/kept.doc "kept")
tool_case(1 "import failed with result 9 \\(general failure\\): the text holds no rule" import ${WORK}/no_rules.css ${WORK}/kept.doc)
file(READ ${WORK}/kept.doc kept)
file(GLOB leftovers ${WORK}/.*.tmp)
if(NOT kept STREQUAL "kept" OR leftovers)
  message(FATAL_ERROR "a failed import changed kept.doc (now \"${kept}\") or left ${leftovers}")
endif()
if(NOT EMULATOR)
  # A write that fails part way (here a file size limit of 4 KiB) leaves the existing file
  # intact. The limit is set by a shell, so this row runs only natively.
  file(WRITE ${WORK}/kept.css "kept")
  if(EXISTS ${CORPUS}/bootstrap.css)
    execute_process(COMMAND sh -c "ulimit -f 4; exec \"$0\" \"$@\"" ${TOOL} convert --skip-unwritable ${CORPUS}/bootstrap.css ${WORK}/kept.css
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    file(READ ${WORK}/kept.css kept)
    file(GLOB leftovers ${WORK}/.*.tmp)
    if(NOT code EQUAL 3 OR NOT err MATCHES "kept.css: File too large" OR NOT kept STREQUAL "kept" OR leftovers)
      message(FATAL_ERROR "a write beyond the size limit: exit ${code}, ${err}, kept.css \"${kept}\", ${leftovers}")
    endif()
  endif()
endif()

# ---- Filter results ------------------------------------------------------------------------
tool_case(1 "result 9 \\(general failure\\)" convert ${WORK}/no_rules.css ${WORK}/out.css)
tool_case(1 "import failed with result 1 \\(bad input\\)" import ${WORK}/empty.css ${WORK}/out.doc)
string(REPLACE "\"version\": 1000" "\"version\": 1401" json "${export_json}")
file(WRITE ${WORK}/too_new.json "${json}")
tool_case(0 "" build ${WORK}/too_new.json ${WORK}/too_new.doc)
tool_case(1 "export failed with result 10 \\(document version too new\\)" export ${WORK}/too_new.doc ${WORK}/out.css)

# A plain paragraph comes back without list properties: wrap gives it listType 1.
tool_case(0 "convert: 1 records imported, 1 rule exported" convert ${WORK}/plain.css ${WORK}/plain.out.css)
file(READ ${WORK}/plain.out.css plain_out)
if(plain_out MATCHES "list-style" OR NOT plain_out MATCHES "color: #FF0000")
  message(FATAL_ERROR "plain paragraph round trip:\n${plain_out}")
endif()

# ---- Document forms ------------------------------------------------------------------------
tool_case(4 "plain.doc: an import-form document .*cssfilter wrap .*convert" export ${WORK}/plain.doc ${WORK}/out.css)
tool_case(4 "plain.css: not a style document: 17 bytes of text beginning \"p { color: red }" export ${WORK}/plain.css ${WORK}/out.css)
tool_case(4 "plain.css: not a style document: 17 bytes of text" dump ${WORK}/plain.css)
tool_case(4 "short.doc: not a style document: 3 bytes of text" dump ${WORK}/short.doc)
tool_case(4 "plain.export.doc: already an export-form document" wrap ${WORK}/plain.export.doc ${WORK}/out.doc)
tool_case(0 "" dump ${WORK}/plain.doc STDOUT_MATCHES "^import-form document: blockSize 294.*\"p\", paragraph.*textColour: 0x000000FF \\(#FF0000\\)")
tool_case(0 "" dump ${WORK}/plain.export.doc STDOUT_MATCHES "^export-form document: version 1000.*section 1 at offset 14: \"styles\".*listType: 1 \\(no list\\)")
# A style table that counts more records than it holds is listed as far as it goes.
string(REPLACE "\"styleCount\": 1" "\"styleCount\": 3" json "${export_json}")
file(WRITE ${WORK}/overcounted.json "${json}")
tool_case(0 "" build ${WORK}/overcounted.json ${WORK}/overcounted.doc)
tool_case(4 "record 2 at offset [0-9]+ does not fit in the block" dump ${WORK}/overcounted.doc
          STDOUT_MATCHES "record 1 at offset 84: \"p\"")

# ---- JSON ------------------------------------------------------------------------------------
# Each row: what replaces what in the import-form JSON of plain.css, and the error.
set(json_cases
  "\"fontHeight\": 0|\"fontHieght\": 0|record 1 \\(\"p\"\\): unknown field 'fontHieght'"
  "\"fontHeight\": 0|\"fontHeight\": 40000|record 1 \\(\"p\"\\): fontHeight: 40000 is out of range \\(-32768 to 32767\\)"
  "\"italic\": 0|\"italic\": \"yes\"|record 1 \\(\"p\"\\): italic: expected an integer, got \"yes\""
  "\"styleName\": \"p\",|(nothing)|record 1: missing field 'styleName'"
  "\"form\": \"import\"|\"form\": \"other\"|form: 'other' is neither"
  "\"form\": \"import\",|\"form\": \"import\",,|not JSON: "
  "\"recordSize\": 278|\"recordSize\": 279|record 1 \\(\"p\"\\): recordSize 279, but the record holds 278 bytes"
  "\"recordCount\": 1|\"recordCount\": 2|recordCount 2, but the document gives 1"
  "\"textColour\": 255|\"textColour\": -1|record 1 \\(\"p\"\\): textColour: -1 is out of range \\(0 to 4294967295\\)"
)
set(index 0)
foreach(row IN LISTS json_cases)
  string(REPLACE "|" ";" parts "${row}")
  list(GET parts 0 from)
  list(GET parts 1 to)
  list(GET parts 2 error)
  if(to STREQUAL "(nothing)")
    set(to "")
  endif()
  string(FIND "${plain_json}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "JSON case ${index}: '${from}' is not in\n${plain_json}")
  endif()
  string(REPLACE "${from}" "${to}" json "${plain_json}")
  file(WRITE ${WORK}/bad${index}.json "${json}")
  tool_case(4 "bad${index}.json: .*${error}" build ${WORK}/bad${index}.json ${WORK}/out.doc)
  math(EXPR index "${index} + 1")
endforeach()

# ---- Text encodings ------------------------------------------------------------------------
# UTF-8 reaches the filter as UTF-16, so the style name keeps its one character; as ANSI text
# its two bytes become two characters.
tool_case(0 "" import ${data}/utf8.css ${WORK}/utf8.doc)
tool_case(0 "" dump ${WORK}/utf8.doc STDOUT_MATCHES "\".caf\\\\u00E9\", paragraph")
tool_case(0 "" import --encoding ansi ${data}/utf8.css ${WORK}/utf8.ansi.doc)
tool_case(0 "" dump ${WORK}/utf8.ansi.doc STDOUT_MATCHES "\".caf\\\\u00C3\\\\u00A9\", paragraph")
# Not UTF-8: in auto, ANSI text (0xE9 is the same character in Windows-1252); refused as UTF-8.
tool_case(0 "" import ${data}/latin1.css ${WORK}/latin1.doc)
expect_same_bytes(${WORK}/latin1.doc ${WORK}/utf8.doc)
tool_case(4 "latin1.css: not valid UTF-8 \\(the byte at offset 4\\)" import --encoding utf-8 ${data}/latin1.css ${WORK}/out.doc)
tool_case(0 "zero_byte.css: warning: the text holds a zero byte at offset 16; the filter reads only the text before it"
          import ${data}/zero_byte.css ${WORK}/zero.doc)
tool_case(0 "" dump ${WORK}/zero.doc STDOUT_MATCHES "recordCount 1\n")
tool_case(0 "binary.css: warning: this does not look like text" import ${data}/binary.css ${WORK}/binary.doc)
tool_case(0 "" import ${data}/utf16le.css ${WORK}/utf16.doc)
tool_case(0 "" dump ${WORK}/utf16.doc STDOUT_MATCHES "\"p\", paragraph")

# ---- What a round trip kept --------------------------------------------------------------------
tool_case(0 "convert: 4 records imported, 2 rules exported; skipped: 2 unclassified"
          convert --report ${data}/report.css ${WORK}/report.out.css STDOUT ${WORK}/report.txt)
expect_same_text(${WORK}/report.txt ${data}/report.expected.txt)
