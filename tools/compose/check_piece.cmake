# Composes one piece twice and loads it with xmtool: the two modules must be byte for byte the
# same (the synthesis is deterministic) and the player's loader must take the module whole.
# cmake -DCOMPOSE=<compose> -DXMTOOL=<xmtool> -DSOURCE=<piece.song> -DWORK=<folder> -P check_piece.cmake
get_filename_component(piece "${SOURCE}" NAME_WE)
file(MAKE_DIRECTORY "${WORK}")
foreach(pass a b)
  execute_process(COMMAND "${COMPOSE}" "${SOURCE}" "${WORK}/${piece}_${pass}.xm"
                  RESULT_VARIABLE code ERROR_VARIABLE message)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "compose ${SOURCE} exited with ${code}: ${message}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/${piece}_a.xm" "${WORK}/${piece}_b.xm"
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "composing ${SOURCE} twice gave two different modules")
endif()
execute_process(COMMAND "${XMTOOL}" --dump "${WORK}/${piece}_a.xm"
                RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE message)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "xmtool --dump ${piece}.xm exited with ${code}: ${message}")
endif()
