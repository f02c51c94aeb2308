# The real SDL2 build without a display, and under a virtual X server (Debian's xvfb), driven by scripts/xvfb_smoke.sh.
# Registered only where the game has its SDL2 back-end and the X tools are installed.
find_program(QUORRBAL_XVFB Xvfb)
find_program(QUORRBAL_XDOTOOL xdotool)
find_program(QUORRBAL_IMPORT import)
if(TARGET platform_sdl2 AND QUORRBAL_XVFB AND QUORRBAL_XDOTOOL AND QUORRBAL_IMPORT)
  add_test(NAME game_under_xvfb
           COMMAND "${PROJECT_SOURCE_DIR}/scripts/xvfb_smoke.sh" $<TARGET_FILE:quorrbal>
                   "${CMAKE_BINARY_DIR}/game_under_xvfb.png")
  set_tests_properties(game_under_xvfb PROPERTIES LABELS whole_program TIMEOUT 90 RUN_SERIAL TRUE)
else()
  message(STATUS "game_under_xvfb skipped: needs the SDL2 back-end, Xvfb, xdotool and ImageMagick")
endif()

if(TARGET platform_sdl2)
  add_test(NAME game_without_display COMMAND "${PROJECT_SOURCE_DIR}/scripts/no_display_check.sh" $<TARGET_FILE:quorrbal>)
  set_tests_properties(game_without_display PROPERTIES LABELS whole_program TIMEOUT 60
                       # the X and SDL libraries keep memory to the end; that is theirs, not ours
                       ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
