# The installed program: the launcher's cases, the manual pages against --help, the build
# tools' --help; and, on the SDL2 build without sanitizers (the one a package is made of), the
# Debian package with Debian's checks of it, every installed program's --help and --version,
# and the package unpacked and played under Xvfb. Each script skips itself (77) when a tool it
# needs is missing.
set(install_tests launcher_cases build_tools_answer man_pages_match_help)
add_test(NAME launcher_cases COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/launcher_check.sh" "${PROJECT_BINARY_DIR}/dist/quorrbal")
add_test(NAME build_tools_answer
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/programs_answer.sh" ${PROJECT_VERSION}
                 picture_sheet:$<TARGET_FILE:picture_sheet>:help-only window_icon:$<TARGET_FILE:window_icon>:help-only
                 desktop_icons:$<TARGET_FILE:desktop_icons>:help-only)
set(page_programs quorrbal.6=$<TARGET_FILE:quorrbal> xmtool.1=$<TARGET_FILE:xmtool> rartool.1=$<TARGET_FILE:rartool>
                  s3minspect.1=$<TARGET_FILE:s3minspect> compose.1=$<TARGET_FILE:compose>)
add_test(NAME man_pages_match_help
         COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/man_pages_check.sh" "${QUORRBAL_MAN_DIR}" ${page_programs})

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_architecture OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
if(TARGET platform_sdl2 AND NOT QUORRBAL_SANITIZE AND deb_architecture)
  set(deb "${PROJECT_BINARY_DIR}/package/quorrbal_${PROJECT_VERSION}_${deb_architecture}.deb")
  add_test(NAME package_deb
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/package_check.sh" "${PROJECT_BINARY_DIR}" ${PROJECT_VERSION}
                   ${QUORRBAL_APP_ID} $<TARGET_FILE:window_icon>)
  set_tests_properties(package_deb PROPERTIES FIXTURES_SETUP quorrbal_deb TIMEOUT 180)

  add_test(NAME installed_programs_answer
           COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/programs_answer.sh" ${PROJECT_VERSION} "package:${deb}"
                   quorrbal:usr/games/quorrbal quorrbal:usr/libexec/quorrbal/quorrbal xmtool:usr/bin/xmtool
                   rartool:usr/bin/rartool s3minspect:usr/bin/s3minspect compose:usr/bin/compose)
  set_tests_properties(installed_programs_answer PROPERTIES FIXTURES_REQUIRED quorrbal_deb)
  list(APPEND install_tests package_deb installed_programs_answer)

  if(TARGET x11_drop)
    add_test(NAME installed_game_xvfb
             COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/installed_game_xvfb.sh" "${deb}" $<TARGET_FILE:x11_drop>
                     $<TARGET_FILE:xmtool> "${PROJECT_BINARY_DIR}/installed_game.png"
                     "${CMAKE_BINARY_DIR}/music/waltz.xm" "${CMAKE_BINARY_DIR}/music/shuffle.xm")
    set_tests_properties(installed_game_xvfb PROPERTIES FIXTURES_REQUIRED quorrbal_deb TIMEOUT 120 RUN_SERIAL TRUE)
    list(APPEND install_tests installed_game_xvfb)
  endif()
endif()
set_tests_properties(${install_tests} PROPERTIES LABELS install SKIP_RETURN_CODE 77)
