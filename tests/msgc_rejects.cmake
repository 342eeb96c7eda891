# Runs msgc on broken message sources and expects each to fail with a message that names
# the file and the line at fault. Arguments: MSGC (the compiler), WORK (a scratch folder).
# A case is "what|line|source".
file(MAKE_DIRECTORY ${WORK})
set(cases
  "unterminated|1|Name \"text"
  "duplicate|2|A \"x\"\nA \"y\""
  "bad identifier|1|1abc \"x\""
  "unknown escape|1|A \"\\q\""
  "non-ASCII 8-bit|1|A a\"\\u00e9\""
  "\\u with a sign|2|A \"ok\"\nB \"\\u+12F\""
  "\\u with a 0x prefix|2|A \"ok\"\nB \"\\u0x1F\""
  "\\u with a leading blank|2|A \"ok\"\nB \"\\u 12F\""
  "\\u with three digits and a blank|2|A \"ok\"\nB \"\\u12F x\""
  "\\u with two digits at the end|2|A \"ok\"\nB \"\\u12\""
  "half a surrogate pair|2|A \"ok \\ud83d\\udcbe\"\nB \"\\ud83d\""
  "a low surrogate alone|1|A \"\\udcbe x\""
  "a pair in the wrong order|1|A \"\\udcbe\\ud83d\"")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 what)
  list(GET parts 1 line)
  list(GET parts 2 content)
  string(REPLACE "\\n" "\n" content "${content}")
  file(WRITE ${WORK}/case.msgs "${content}\n")
  execute_process(COMMAND ${MSGC} header ${WORK}/case.msgs ${WORK}/out.h
                  RESULT_VARIABLE result ERROR_VARIABLE message)
  if(result EQUAL 0)
    message(FATAL_ERROR "msgc accepted a source with ${what}")
  endif()
  if(NOT message MATCHES "case.msgs:${line}: error:")
    message(FATAL_ERROR "msgc's message for ${what} does not name line ${line}: ${message}")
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
