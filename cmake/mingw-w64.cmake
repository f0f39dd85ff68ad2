# Cross build for 64-bit Windows with Debian's mingw-w64 compiler (package
# g++-mingw-w64-x86-64), as `make windows` does:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELMO_MINGW_TARGET x86_64-w64-mingw32)
# The POSIX-threads variant of the compiler: its runtime has std::thread and std::mutex, and it
# is linked into the program like the rest (-static).
set(CMAKE_CXX_COMPILER ${VELMO_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMO_MINGW_TARGET}-windres)
# Libraries and headers come from the cross compiler's own tree only, never from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VELMO_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
