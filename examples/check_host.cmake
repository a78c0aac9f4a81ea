# Runs the example host (through the emulator when cross-built) on INPUT and compares the
# CSS file it writes with EXPECTED, byte for byte: CRLF line ends and all.
#   cmake -DHOST=... [-DEMULATOR=a|b] -DINPUT=... -DEXPECTED=... -DOUTPUT=... -P check_host.cmake
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${EMULATOR} ${HOST} ${INPUT} ${OUTPUT} RESULT_VARIABLE code OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${HOST} exited with ${code}\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED} RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED}\n${out}")
endif()
message(STATUS "${out}")
