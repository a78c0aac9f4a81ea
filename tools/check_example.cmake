# The bundled example through every command: its import, the listing of it and the CSS of
# its round trip must equal the files kept in examples/, from the native library and from
# the Windows DLL alike; exporting the wrapped document by hand gives what convert gives,
# and its JSON builds back into the same bytes.
include(${CMAKE_CURRENT_LIST_DIR}/tool_test.cmake)

tool_case(0 "" import ${EXAMPLES}/article.css ${WORK}/article.doc)
expect_same_bytes(${WORK}/article.doc ${EXAMPLES}/article.doc)
tool_case(0 "" dump ${WORK}/article.doc STDOUT ${WORK}/article.dump.txt)
expect_same_text(${WORK}/article.dump.txt ${EXAMPLES}/article.dump.txt)

tool_case(0 "convert: 13 records imported, 13 rules exported; skipped: 0 unclassified"
          convert ${EXAMPLES}/article.css ${WORK}/article.roundtrip.css)
expect_same_text(${WORK}/article.roundtrip.css ${EXAMPLES}/article.roundtrip.css)

tool_case(0 "" wrap ${WORK}/article.doc ${WORK}/article.export.doc)
tool_case(0 "" export ${WORK}/article.export.doc ${WORK}/article.exported.css)
expect_same_text(${WORK}/article.exported.css ${EXAMPLES}/article.roundtrip.css)
tool_case(0 "" dump ${WORK}/article.export.doc STDOUT_MATCHES "^export-form document: version 1000.*style table at offset 36")

foreach(document article.doc article.export.doc)
  tool_case(0 "" dump --json ${WORK}/${document} STDOUT ${WORK}/${document}.json)
  tool_case(0 "" build ${WORK}/${document}.json ${WORK}/${document}.rebuilt)
  expect_same_bytes(${WORK}/${document}.rebuilt ${WORK}/${document})
endforeach()

# "-" is standard input and standard output.
tool_case(0 "" import - - STDIN ${EXAMPLES}/article.css STDOUT ${WORK}/article.piped.doc)
expect_same_bytes(${WORK}/article.piped.doc ${EXAMPLES}/article.doc)
tool_case(0 "" dump - STDIN ${EXAMPLES}/article.doc STDOUT ${WORK}/article.piped.dump.txt)
expect_same_text(${WORK}/article.piped.dump.txt ${EXAMPLES}/article.dump.txt)
