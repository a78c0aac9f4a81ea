# The bundled example through every command: its import, the dump of it and the CSS of its
# round trip must equal the expected files in examples/, and exporting the wrapped
# document by hand must give the same CSS as convert.
include(${CMAKE_CURRENT_LIST_DIR}/tool_test.cmake)

run_tool(0 "" "" import ${EXAMPLES}/article.css ${WORK}/article.doc)
# Byte for byte the document kept beside the example, from the native library and from the
# Windows DLL alike.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/article.doc ${EXAMPLES}/article.doc
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${WORK}/article.doc differs from ${EXAMPLES}/article.doc")
endif()
run_tool(0 ${WORK}/article.dump.txt "" dump ${WORK}/article.doc)
expect_same_text(${WORK}/article.dump.txt ${EXAMPLES}/article.dump.txt)

run_tool(0 "" "" convert ${EXAMPLES}/article.css ${WORK}/article.converted.css)
expect_same_text(${WORK}/article.converted.css ${EXAMPLES}/article.converted.css)

run_tool(0 "" "" wrap ${WORK}/article.doc ${WORK}/article.export.doc)
run_tool(0 "" "" export ${WORK}/article.export.doc ${WORK}/article.exported.css)
expect_same_text(${WORK}/article.exported.css ${EXAMPLES}/article.converted.css)
