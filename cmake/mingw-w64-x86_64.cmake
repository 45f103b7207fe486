# Cross-builds the Windows programs (x86-64) with mingw-w64's posix-thread compilers, and
# runs what the build and CTest start (test discovery, the tests) under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUENOR_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${QUENOR_MINGW_PREFIX}-gcc-posix ${QUENOR_MINGW_PREFIX}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${QUENOR_MINGW_PREFIX}-g++-posix ${QUENOR_MINGW_PREFIX}-g++)
find_program(CMAKE_RC_COMPILER NAMES ${QUENOR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUENOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(QUENOR_WINE NAMES wine64 wine)
if(QUENOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENOR_WINE})
endif()
