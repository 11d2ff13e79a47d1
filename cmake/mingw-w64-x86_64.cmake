# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The POSIX-threads variant of the compilers is the one whose C++ library
# has std::mutex, which GoogleTest needs. Programs link their C and C++
# runtimes statically (see the top CMakeLists.txt), so each .exe stands alone.
# Tests run under wine when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RURAZA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RURAZA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RURAZA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${RURAZA_MINGW_PREFIX}-windres)

# Libraries and headers come from the MinGW tree only; programs run here.
set(CMAKE_FIND_ROOT_PATH /usr/${RURAZA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(RURAZA_WINE NAMES wine wine64)
if(RURAZA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RURAZA_WINE})
endif()
