# Cross build for 64-bit Windows against Debian's mingw-w64 runtime with its POSIX-threads
# variant (packages g++-mingw-w64-x86-64 and clang), as `make windows` does:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The engine is compiled by clang for that target: the mingw-w64 gcc keeps each thread's
# variables through a library call on every access (emulated thread-local storage), which made
# the search nearly three times slower, where clang uses Windows' own thread-local storage.
# The C++ library, its headers and the threads library are the POSIX-threads gcc's, linked into
# the program like the rest (-static).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELMO_MINGW_TARGET x86_64-w64-mingw32)
set(VELMO_MINGW_GCC ${VELMO_MINGW_TARGET}-g++-posix)

# Where the POSIX-threads gcc keeps its C++ library and headers.
execute_process(COMMAND ${VELMO_MINGW_GCC} -print-file-name=libstdc++.a
                OUTPUT_VARIABLE VELMO_MINGW_LIBSTDCXX OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(VELMO_MINGW_GCC_DIR "${VELMO_MINGW_LIBSTDCXX}" DIRECTORY)
if(NOT EXISTS "${VELMO_MINGW_GCC_DIR}/include/c++")
  message(FATAL_ERROR "no C++ library of ${VELMO_MINGW_GCC} found (package g++-mingw-w64-x86-64)")
endif()

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${VELMO_MINGW_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${VELMO_MINGW_TARGET})
set(CMAKE_CXX_FLAGS_INIT
    "-Wno-unused-command-line-argument -nostdinc++ -isystem ${VELMO_MINGW_GCC_DIR}/include/c++ -isystem ${VELMO_MINGW_GCC_DIR}/include/c++/${VELMO_MINGW_TARGET}")
# -pthread puts winpthreads among the runtime's libraries, after the C++ library that calls it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${VELMO_MINGW_GCC_DIR} -pthread")
set(CMAKE_RC_COMPILER ${VELMO_MINGW_TARGET}-windres)
# Libraries and headers come from the cross compiler's own tree only, never from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VELMO_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
