# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix).
# The test programs run under wine: ctest starts each through the emulator below.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QZR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QZR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QZR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QZR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QZR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Header-only libraries (CLI11, nlohmann-json) come from the build machine's packages.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# The test programs run under wine in a prefix of the build tree's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine-prefix)
