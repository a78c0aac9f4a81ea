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
tool_case(3 "^cssfilter: import: [^\n]*adir: is a directory\n$" import ${WORK}/adir ${WORK}/out.doc)
tool_case(3 "^cssfilter: import: [^\n]*missing.css: no such file or directory\n$" import ${WORK}/missing.css ${WORK}/out.doc)
tool_case(3 "^cssfilter: import: [^\n]*adir: is a directory\n$" import ${WORK}/plain.css ${WORK}/adir)
tool_case(3 "^cssfilter: import: [^\n]*nodir/out.doc: no such file or directory\n$" import ${WORK}/plain.css ${WORK}/nodir/out.doc)
# A failing conversion leaves an existing output as it was, and no temporary file behind.
file(WRITE ${WORK}/kept.doc "kept")
tool_case(1 "import failed with result 9 \\(general failure\\): the text holds no rule" import ${WORK}/no_rules.css ${WORK}/kept.doc)
file(READ ${WORK}/kept.doc kept)
file(GLOB leftovers ${WORK}/.cssfilter-*)
if(NOT kept STREQUAL "kept" OR leftovers)
  message(FATAL_ERROR "a failed import changed kept.doc (now \"${kept}\") or left ${leftovers}")
endif()
# A read-only output is replaced only with --force, and stays read-only.
file(WRITE ${WORK}/read_only.doc "kept")
file(CHMOD ${WORK}/read_only.doc PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
tool_case(3 "^cssfilter: import: [^\n]*read_only.doc: the file is read-only \\(--force replaces it\\)\n$"
          import ${WORK}/plain.css ${WORK}/read_only.doc)
file(READ ${WORK}/read_only.doc kept)
if(NOT kept STREQUAL "kept")
  message(FATAL_ERROR "import replaced a read-only file without --force")
endif()
tool_case(0 "" import --force ${WORK}/plain.css ${WORK}/read_only.doc)
expect_same_bytes(${WORK}/read_only.doc ${WORK}/plain.doc)
tool_case(3 "the file is read-only" import ${WORK}/plain.css ${WORK}/read_only.doc)
file(CHMOD ${WORK}/read_only.doc PERMISSIONS OWNER_READ OWNER_WRITE)

# Every command reports a write that fails, on standard output as on a named file, and exits 3.
# Under Wine, where a process takes a second, two of them show that the C runtime reports it.
set(full_rows "dump|plain.doc" "import|plain.css|-")
if(NOT EMULATOR)
  list(APPEND full_rows "dump|--json|plain.doc" "--help" "wrap|--help" "export|plain.export.doc|-" "convert|plain.css|-"
       "wrap|plain.doc|-" "build|plain.json|-")
endif()
if(EXISTS /dev/full)
  foreach(row IN LISTS full_rows)
    string(REPLACE "|" ";" command "${row}")
    tool_case(3 "^cssfilter: ([a-z]+: )?standard output: no space left on device\n$" ${command} STDOUT /dev/full
              DIRECTORY ${WORK})
  endforeach()
endif()
if(NOT EMULATOR)
  # Rows that need the shell or the file system of the build machine: size limits, /dev,
  # permission bits, symbolic links and names longer than Windows paths allow.
  tool_case(3 "^cssfilter: import: /dev/full: no space left on device\n$" import ${WORK}/plain.css /dev/full)
  # A write that fails part way (a file size limit) leaves the existing file intact, and the
  # text listing stops with the error instead of an exit code 0.
  file(WRITE ${WORK}/kept.css "kept")
  if(EXISTS ${CORPUS}/bootstrap.css)
    execute_process(COMMAND sh -c "ulimit -f 4; exec \"$0\" \"$@\"" ${TOOL} convert --skip-unwritable ${CORPUS}/bootstrap.css ${WORK}/kept.css
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    file(READ ${WORK}/kept.css kept)
    file(GLOB leftovers ${WORK}/.cssfilter-*)
    if(NOT code EQUAL 3 OR NOT err MATCHES "kept.css: file too large" OR NOT kept STREQUAL "kept" OR leftovers)
      message(FATAL_ERROR "a write beyond the size limit: exit ${code}, ${err}, kept.css \"${kept}\", ${leftovers}")
    endif()
  endif()
  execute_process(COMMAND sh -c "ulimit -f 4; exec \"$0\" \"$@\" >'${WORK}/limited.txt'" ${TOOL} dump ${EXAMPLES}/article.doc
                  RESULT_VARIABLE code ERROR_VARIABLE err)
  if(NOT code EQUAL 3 OR NOT err STREQUAL "cssfilter: dump: standard output: file too large\n")
    message(FATAL_ERROR "dump beyond the size limit: exit ${code}, ${err}")
  endif()

  # Replacing keeps the permissions, and writes through a symbolic link to its target.
  file(WRITE ${WORK}/private.doc "kept")
  file(CHMOD ${WORK}/private.doc PERMISSIONS OWNER_READ OWNER_WRITE)
  tool_case(0 "" import ${WORK}/plain.css ${WORK}/private.doc)
  execute_process(COMMAND stat -c %a ${WORK}/private.doc OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT mode STREQUAL "600")
    message(FATAL_ERROR "replacing a file of mode 600 gave mode ${mode}")
  endif()
  file(WRITE ${WORK}/link_target.doc "kept")
  file(CREATE_LINK link_target.doc ${WORK}/link.doc SYMBOLIC)
  tool_case(0 "" import ${WORK}/plain.css ${WORK}/link.doc)
  expect_same_bytes(${WORK}/link_target.doc ${WORK}/plain.doc)
  if(NOT IS_SYMLINK ${WORK}/link.doc)
    message(FATAL_ERROR "import replaced the symbolic link link.doc instead of writing its target")
  endif()

  # The longest name a folder holds (255 bytes here) leaves no room for a suffix: the
  # temporary file has a short name of its own.
  string(REPEAT "n" 251 long_name)
  tool_case(0 "" import ${WORK}/plain.css ${WORK}/${long_name}.doc)
  expect_same_bytes(${WORK}/${long_name}.doc ${WORK}/plain.doc)
  # A long name is cut in a message, with its length.
  string(REPEAT "b" 40000 endless_name)
  tool_case(3 "^cssfilter: import: nodir/b+\\.\\.\\.b+\\.css \\(40010 characters\\): file name too long\n$"
            import nodir/${endless_name}.css out.doc DIRECTORY ${WORK})

  # Inputs are read up to 256 MiB: a larger file is refused before it is read, an endless
  # stream when it passes the bound.
  execute_process(COMMAND truncate -s 300M ${WORK}/huge.css)
  tool_case(3 "^cssfilter: import: [^\n]*huge.css: larger than the 256 MiB \\(268435456 bytes\\) that the tool reads\n$"
            import ${WORK}/huge.css ${WORK}/out.doc)
  tool_case(3 "^cssfilter: dump: /dev/zero: larger than the 256 MiB" dump /dev/zero)
  file(REMOVE ${WORK}/huge.css)
  if(NOT SANITIZED)
    # Out of memory: a text within the bound that 40 MB of address space cannot hold (a
    # sanitizer reserves too much address space for this limit).
    execute_process(COMMAND truncate -s 200M ${WORK}/large.css)
    execute_process(COMMAND sh -c "ulimit -v 40000; exec \"$0\" \"$@\"" ${TOOL} import ${WORK}/large.css ${WORK}/out.doc
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    if(NOT code EQUAL 6 OR NOT err STREQUAL "cssfilter: import: out of memory\n")
      message(FATAL_ERROR "out of memory: exit ${code}, ${err}")
    endif()
    file(REMOVE ${WORK}/large.css)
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
tool_case(0 "^cssfilter: convert: 1 record imported, 1 rule exported; skipped: 0 unclassified, 0 refused names, 0 with nothing left after the reduction\n$"
          convert ${WORK}/plain.css ${WORK}/plain.out.css)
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
  "\"textColour\": \"#FF0000\"|\"textColour\": -1|record 1 \\(\"p\"\\): textColour: -1 is out of range \\(0 to 4294967295\\)"
  "\"textColour\": \"#FF0000\"|\"textColour\": \"#FF00GG\"|record 1 \\(\"p\"\\): textColour: expected \"#RRGGBB\" or a number, got \"#FF00GG\""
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

# Colours are "#RRGGBB", as the listing shows them; build takes that in either letter case,
# or the number.
if(NOT plain_json MATCHES "\"textColour\": \"#FF0000\"")
  message(FATAL_ERROR "the JSON colour is not #RRGGBB:\n${plain_json}")
endif()
foreach(colour "\"#ff0000\"" "255")
  string(REPLACE "\"textColour\": \"#FF0000\"" "\"textColour\": ${colour}" json "${plain_json}")
  file(WRITE ${WORK}/colour.json "${json}")
  tool_case(0 "" build ${WORK}/colour.json ${WORK}/colour.doc)
  expect_same_bytes(${WORK}/colour.doc ${WORK}/plain.doc)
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

# Characters outside comments that the ANSI code page cannot hold are listed, with their
# lines; --strict refuses the text and writes nothing.
file(WRITE ${WORK}/lost.css "p.中 { color: red }\n/* ≻ in a comment */\nq::after { content: \"→\" }\n")
set(lost "lost.css: warning: 2 characters that the ANSI code page \\([^)]+\\) cannot hold, which the filter replaces with '\\?':\n  line 1: U\\+4E2D '中'\n  line 3: U\\+2192 '→'\n")
tool_case(0 "^cssfilter: import: [^\n]*${lost}$" import ${WORK}/lost.css ${WORK}/lost.doc)
tool_case(0 "^cssfilter: convert: [^\n]*${lost}cssfilter: convert: 2 records imported" convert ${WORK}/lost.css ${WORK}/lost.out.css)
file(REMOVE ${WORK}/strict.doc)
tool_case(5 "^cssfilter: import: [^\n]*lost.css: 2 characters that the ANSI code page \\([^)]+\\) cannot hold \\(--strict refuses the text\\):\n  line 1"
          import --strict ${WORK}/lost.css ${WORK}/strict.doc)
if(EXISTS ${WORK}/strict.doc)
  message(FATAL_ERROR "import --strict wrote its output although it refused the text")
endif()
tool_case(0 "lost_utf16le.css: warning: 1 character that [^\n]*\n  line 1: U\\+4E2D" import ${data}/lost_utf16le.css ${WORK}/lost16.doc)
file(WRITE ${WORK}/many_lost.css "p { content: \"ĀāĂăĄąĆ\" }\n")
tool_case(0 "warning: 7 characters .*  line 1: U\\+0104 'Ą'\n  and 2 more\n$" import ${WORK}/many_lost.css ${WORK}/many_lost.doc)
tool_case(0 "" import ${data}/utf8.css ${WORK}/utf8.doc)  # é is in the code page

# A style table holds at most 65535 records.
execute_process(COMMAND seq -f ".s%.0f," 1 65535 OUTPUT_FILE ${WORK}/wide.css)
file(APPEND ${WORK}/wide.css "p { color: red }\n")
tool_case(0 "" import ${WORK}/wide.css ${WORK}/wide.doc)
tool_case(4 "wide.doc: 65536 records are more than the 65535 that a style table can hold\n$" wrap ${WORK}/wide.doc ${WORK}/out.doc)
file(REMOVE ${WORK}/wide.css ${WORK}/wide.doc)

# ---- What a round trip kept --------------------------------------------------------------------
# Every class and the common causes; without its at-rule blocks the sheet has no rule that
# the filter reads as "}h4".
tool_case(11 "record 8 \"}h4\": '}'" convert --report ${data}/report.css ${WORK}/report.out.css)
tool_case(0 "convert: left out 2 at-rule blocks\ncssfilter: convert: 8 records imported, 5 rules exported"
          convert --skip-at-rule-blocks --report ${data}/report.css ${WORK}/report.out.css STDOUT ${WORK}/report.txt)
expect_same_text(${WORK}/report.txt ${data}/report.expected.txt)
# Standard input is read once and kept for the report, which goes to standard error beside
# the CSS on standard output.
tool_case(0 "convert: 8 records imported, 5 rules exported.*\nh4\n  kept respelled   margin: 0 0 6pt 0"
          convert --skip-at-rule-blocks --report - - STDIN ${data}/report.css STDOUT ${WORK}/report.piped.css)
expect_same_text(${WORK}/report.piped.css ${WORK}/report.out.css)
tool_case(0 "convert: 8 records imported" convert --skip-at-rule-blocks --report=json --skip-unwritable ${data}/report.css ${WORK}/report.out.css
          STDOUT_MATCHES "^{\n \"summary\": {\n  \"styles\": 8,\n  \"stylesReturned\": 5,.*\"class\": \"lost\",\n     \"cause\": \"value form not accepted: !important\"")
# A UTF-16 sheet is read for the report as the filter reads it.
tool_case(0 "convert: 1 record imported" convert --report ${data}/utf16le.css ${WORK}/utf16.out.css
          STDOUT_MATCHES "^p\n  [a-z ]+ +color: ")
tool_case(2 "convert: --report: 'xml' is not text or json" convert --report=xml ${data}/report.css ${WORK}/report.out.css)
# The import leaves the blocks out too: of "@media print { .a { color: red } } h4 {...}" no
# ".a" and no "}h4".
tool_case(0 "import: left out 2 at-rule blocks" import --skip-at-rule-blocks ${data}/report.css ${WORK}/report.doc)
tool_case(0 "" dump ${WORK}/report.doc STDOUT_MATCHES "\"h4\", paragraph")
