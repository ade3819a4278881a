# Runs one edit script through cvxedrun and compares its output with the expected file.
execute_process(COMMAND ${EMULATOR} ${TOOL} ${SCRIPT} OUTPUT_VARIABLE output ERROR_VARIABLE errors
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cvxedrun exited with ${result}: ${errors}")
endif()
if(DEFINED ENV{CVX_UPDATE_GOLDEN})
  file(WRITE ${EXPECTED} "${output}")
  return()
endif()
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "output of ${SCRIPT} differs from ${EXPECTED}:\n--- got\n${output}--- expected\n${expected}")
endif()
