# The tool's exit codes and messages when something goes wrong.
include(${CMAKE_CURRENT_LIST_DIR}/tool_test.cmake)

run_tool(2 "" "usage: cssfilter")
run_tool(2 "" "usage: cssfilter" import only-one-operand.css)
run_tool(2 "" "usage: cssfilter" frobnicate a b)
run_tool(3 "" "cannot read .*missing.css" import ${WORK}/missing.css ${WORK}/out.doc)

# A text without any rule: the import's general failure.
file(WRITE ${WORK}/no_rules.css "/* only a comment */\n")
run_tool(1 "" "import failed with result 9 \\(general failure\\)" import ${WORK}/no_rules.css ${WORK}/out.doc)
run_tool(1 "" "result 9" convert ${WORK}/no_rules.css ${WORK}/out.css)
file(WRITE ${WORK}/empty.css "")
run_tool(1 "" "import failed with result 1 \\(bad input\\)" import ${WORK}/empty.css ${WORK}/out.doc)

# "zz" read as a version is 31354: above the newest version the export accepts.
file(WRITE ${WORK}/too_new.doc "zzzzzzzzzzzzzzzzzzzz")
run_tool(1 "" "export failed with result 10 \\(document version too new\\)" export ${WORK}/too_new.doc ${WORK}/out.css)
# Too short for the export's header.
file(WRITE ${WORK}/short.doc "abc")
run_tool(1 "" "export failed with result 1 \\(bad input\\)" export ${WORK}/short.doc ${WORK}/out.css)

# Documents that do not hold together are listed as far as they go.
run_tool(4 "" "shorter than its 16-byte header" dump ${WORK}/short.doc)
run_tool(4 "" "shorter than its 16-byte header" wrap ${WORK}/short.doc ${WORK}/out.doc)
run_tool(4 "" "blockSize .* does not match" dump ${WORK}/too_new.doc)
