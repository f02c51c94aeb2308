# The packages, with CPack over the install rules of dist/CMakeLists.txt:
#   native build  quorrbal_<version>_<arch>.deb (make package), installed under /usr, its
#                 dependencies found by dpkg-shlibdeps in the binaries themselves
#   cross build   quorrbal-<version>-win32.zip (make win32-zip), the files at the zip's top
# Both strip the programs. Nothing from the test corpus is installed, so nothing of it is packed.
set(CPACK_PACKAGE_NAME quorrbal)
set(CPACK_PACKAGE_VENDOR "The Quorrbal developers")
set(CPACK_PACKAGE_CONTACT "${QUORRBAL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mouse-only Sudoku with tracker music")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}/package")

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "quorrbal-${PROJECT_VERSION}-win32")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The game opens its debug log in the desktop's viewer through xdg-open.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
  # The long description; CPack puts the summary before it and indents it as Debian wants.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quorrbal is a Sudoku played with the mouse alone: point at a cell, turn the
wheel to step its digit, read the hints along the top, click for a new
puzzle. Tracker music plays behind it from the game's own XM module player,
with a scope of it down the side; drop a module of your own on the window to
hear it instead.

The package also holds the game's tools: xmtool (prints, traces, renders and
plays XM modules), rartool (RAR archives of format 1.3 to 2.0), s3minspect
(describes S3M modules) and compose (writes XM modules from songs in text).")
endif()

include(CPack)
