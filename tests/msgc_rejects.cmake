# Runs msgc on broken message sources and expects each to fail with a message that names
# the file and line. Arguments: MSGC (the compiler), WORK (a scratch folder).
file(MAKE_DIRECTORY ${WORK})
set(cases
  "unterminated|Name \"text"
  "duplicate|A \"x\"\nA \"y\""
  "bad identifier|1abc \"x\""
  "unknown escape|A \"\\q\""
  "non-ASCII 8-bit|A a\"\\u00e9\"")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 what)
  list(GET parts 1 content)
  string(REPLACE "\\n" "\n" content "${content}")
  file(WRITE ${WORK}/case.msgs "${content}\n")
  execute_process(COMMAND ${MSGC} header ${WORK}/case.msgs ${WORK}/out.h
                  RESULT_VARIABLE result ERROR_VARIABLE message)
  if(result EQUAL 0)
    message(FATAL_ERROR "msgc accepted a source with ${what}")
  endif()
  if(NOT message MATCHES "case.msgs:[0-9]+: error:")
    message(FATAL_ERROR "msgc's message for ${what} does not name the line: ${message}")
  endif()
endforeach()

# A translation that misses a message of the reference is rejected.
file(WRITE ${WORK}/ref.msgs "A \"a\"\nB \"b\"\n")
file(WRITE ${WORK}/tr.msgs "A \"x\"\n")
execute_process(COMMAND ${MSGC} compile ${WORK}/ref.msgs ${WORK}/tr.msgs ${WORK}/out.msg RESULT_VARIABLE result
                ERROR_QUIET)
if(result EQUAL 0)
  message(FATAL_ERROR "msgc accepted an incomplete translation")
endif()
