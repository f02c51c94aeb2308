# Writes a C++ source file whose function returns the bytes of a file, so that data made at
# build time (the game's music) lies in the program itself.
#   cmake -DINPUT=<file or empty> -DOUTPUT=<file.cpp> -DFUNCTION=<name> -DHEADER=<include> -P embed_bytes.cmake
# With no INPUT the function returns no bytes.
set(bytes "")
if(INPUT)
  file(READ "${INPUT}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
endif()
get_filename_component(source_name "${INPUT}" NAME)
if(bytes)
  set(body "namespace {\nconstexpr std::uint8_t kBytes[] = {\n    ${bytes}};\n}  // namespace\n\nstd::span<const std::uint8_t> ${FUNCTION}() { return kBytes; }\n")
else()
  set(body "std::span<const std::uint8_t> ${FUNCTION}() { return {}; }\n")
endif()
file(WRITE "${OUTPUT}.new" "// Made at build time from ${source_name} by cmake/embed_bytes.cmake; do not edit.\n#include \"${HEADER}\"\n\n#include <cstdint>\n#include <span>\n\n${body}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
