# compose refuses bad sources with exit 1 and "<file>:<line>: <problem>", and bad usage with 2.
# cmake -DCOMPOSE=<compose> -DWORK=<folder> -P check_errors.cmake
file(MAKE_DIRECTORY "${WORK}")
set(good_head "channels 2\norder a\ninstrument 01 \"tone\"\n  sample tone wave=sine\npattern a 2\n")

# Each case: the text after the good head, the line at fault and words of the message, split by @.
set(cases
  "C-4 01 | H-4 01\n... \nend\n@6@bad note 'H-4'"
  "C-4 02\n...\nend\n@6@unknown instrument 02"
  "C-4 01 40 Z01\n...\nend\n@6@bad effect 'Z01'"
  "C-4 01 4A\n...\nend\n@6@bad volume column '4A'"
  "C-4 01 | ... | ...\n...\nend\n@6@more cells than"
  "C-4 01\nend\n@7@has 1 rows but declares 2"
  "0 C-4 01\n2 ...\nend\n@7@row number 2 where row 1 comes"
  "C-4 01\n...\nend\ninstrument 02\n  sample tone wave=sine cylce=64\n@10@unknown setting 'cylce'"
  "C-4 01\n...\nend\nrestart 1\n@9@restart 1 lies beyond"
  "C-4 01\n...\nend\norder b\n@9@pattern 'b', which is not defined")
set(index 0)
foreach(case ${cases})
  string(REPLACE "@" ";" parts "${case}")
  list(GET parts 0 body)
  list(GET parts 1 line)
  list(GET parts 2 words)
  set(source "${WORK}/bad${index}.song")
  file(WRITE "${source}" "${good_head}${body}")
  execute_process(COMMAND "${COMPOSE}" "${source}" "${WORK}/bad.xm" RESULT_VARIABLE code ERROR_VARIABLE message)
  string(FIND "${message}" "bad${index}.song:${line}: " at_line)
  string(FIND "${message}" "${words}" has_words)
  if(NOT code EQUAL 1 OR at_line EQUAL -1 OR has_words EQUAL -1)
    message(FATAL_ERROR "case ${index}: expected exit 1 and 'bad${index}.song:${line}: ...${words}...', got ${code}: ${message}")
  endif()
  math(EXPR index "${index} + 1")
endforeach()
if(EXISTS "${WORK}/bad.xm")
  message(FATAL_ERROR "a refused source left a module behind")
endif()

execute_process(COMMAND "${COMPOSE}" "${WORK}/only-one-argument.song" RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
if(NOT code EQUAL 2)
  message(FATAL_ERROR "compose with one argument exited with ${code}, not 2")
endif()
