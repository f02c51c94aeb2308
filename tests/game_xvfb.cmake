# The real game (SDL2 build) in a window under Xvfb, driven with xdotool: see game_xvfb.sh.
# Only where the game is built on SDL2; the script skips itself when a tool is missing.
if(TARGET platform_sdl2 AND TARGET quorrbal)
  add_test(NAME game_xvfb COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/game_xvfb.sh" "$<TARGET_FILE:quorrbal>")
  set_tests_properties(game_xvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS game RUN_SERIAL TRUE)
endif()
