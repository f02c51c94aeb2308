# Cross build for 32-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-i686-posix):
#   cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
#         -DQUORRBAL_TESTS=OFF -DQUORRBAL_BENCH=OFF
# The runtime is linked statically, so quorrbal.exe needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QUORRBAL_MINGW_PREFIX i686-w64-mingw32)
# The posix thread model: its C++ runtime has std::thread and std::mutex.
find_program(CMAKE_C_COMPILER NAMES ${QUORRBAL_MINGW_PREFIX}-gcc-posix ${QUORRBAL_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QUORRBAL_MINGW_PREFIX}-g++-posix ${QUORRBAL_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QUORRBAL_MINGW_PREFIX}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${QUORRBAL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# SSE2 arithmetic (every x86 processor since the Pentium 4): single-precision floats rounded as
# on x86-64 rather than in the x87's extended registers, so the mixer makes the same sound here,
# and its loops become vector code.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
