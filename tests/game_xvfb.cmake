# The real game (SDL2 build) in a window under Xvfb, driven with xdotool: see game_xvfb.sh.
# Only where the game is built on SDL2; the script skips itself when a tool is missing.
if(TARGET platform_sdl2 AND TARGET quorrbal)
  add_test(NAME game_xvfb COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/game_xvfb.sh" "$<TARGET_FILE:quorrbal>")
  set_tests_properties(game_xvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS game RUN_SERIAL TRUE)
endif()

# The real game with its music, the sound captured by SDL's disk driver: see game_music_xvfb.sh.
if(TARGET platform_sdl2 AND TARGET quorrbal AND TARGET xmtool)
  # In an empty folder the game plays its embedded theme; in the build folder, one of the pieces
  # of its own tavoro.rar.
  add_test(NAME game_music_xvfb
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/game_music_xvfb.sh" "$<TARGET_FILE:quorrbal>"
                   "$<TARGET_FILE:xmtool>" - "${CMAKE_BINARY_DIR}/music/theme.xm")
  add_test(NAME game_archive_music_xvfb
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/game_music_xvfb.sh" "$<TARGET_FILE:quorrbal>"
                   "$<TARGET_FILE:xmtool>" "${CMAKE_BINARY_DIR}" "${CMAKE_BINARY_DIR}/music/waltz.xm"
                   "${CMAKE_BINARY_DIR}/music/shuffle.xm")
  # A stall of the output thread of 300 ms: the late blocks are reported and heard as silence,
  # not as a replayed lap.
  add_test(NAME game_music_stall_xvfb
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/game_music_xvfb.sh" --stall 300 "$<TARGET_FILE:quorrbal>"
                   "$<TARGET_FILE:xmtool>" - "${CMAKE_BINARY_DIR}/music/theme.xm")
  set(music_checks game_music_xvfb game_archive_music_xvfb game_music_stall_xvfb)
  # The theme for 30 s while two busy processes load both cores: no late block, the capture
  # equals the render. It costs its 30 s and checks timing, so a sanitizer's build, several
  # times slower by design, leaves it out.
  if(NOT QUORRBAL_SANITIZE)
    add_test(NAME game_music_load_xvfb
             COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/game_music_xvfb.sh" --load 30 "$<TARGET_FILE:quorrbal>"
                     "$<TARGET_FILE:xmtool>" - "${CMAKE_BINARY_DIR}/music/theme.xm")
    list(APPEND music_checks game_music_load_xvfb)
  endif()
  set_tests_properties(${music_checks} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS game RUN_SERIAL TRUE)
endif()
