# What `make install` and `cmake --install` put where, and the packages `make package` makes
# of it: a Debian package on Linux, a zip on Windows. The man pages' one source is man/*.6 in
# the man macros; they are installed gzip-compressed (gzip -9n, as Debian expects), and the
# Windows zip holds them as plain text (groff). The zip's text files (the README, the copyright
# file and the man pages) have their lines ended by CR LF, as Windows' editors show them; the
# repository keeps LF. The changelog is in Debian's format, for the package's sake. The
# engine's data, the opening book and the endgame tables, goes to share/games/velmo under the
# prefix (beside the programs on Windows), from the folder that VELMO_DATA_FILES names; the
# Makefile's install and package targets make it.
include(GNUInstallDirs)

# Debian keeps the programs of its games section in /usr/games: the package build sets this to
# "games".
set(VELMO_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
  "Where the programs are installed, under the prefix")
set(VELMO_DATA_FILES "" CACHE PATH
  "Folder of the data to install with the engine: book.bk and the endgame tables (none: empty)")

# The installed engine reads its data from there when the working folder has no book and the
# configured table folder no tables; on POSIX systems the build tells it where that is (the
# platform module's data folder), on Windows it looks beside itself.
set(VELMO_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/games/velmo)
if(IS_ABSOLUTE "${VELMO_DATA_INSTALL_DIR}")
  set(VELMO_DATA_FULL_DIR "${VELMO_DATA_INSTALL_DIR}")
else()
  set(VELMO_DATA_FULL_DIR "${CMAKE_INSTALL_PREFIX}/${VELMO_DATA_INSTALL_DIR}")
endif()
if(NOT WIN32)
  set_property(SOURCE src/core/platform_posix.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    VELMO_DATA_DIR="${VELMO_DATA_FULL_DIR}")
endif()

set(VELMO_PROGRAMS velmo velmo-book velmo-tbgen)
set(VELMO_MAN_PAGES velmo velmo-book velmo-tbgen)

# Makes output from source with the shell command line "TOOL ARGUMENTS <source >output".
function(velmo_convert source output tool)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND sh -c "\"$0\" \"$@\" <\"${PROJECT_SOURCE_DIR}/${source}\" >\"${output}\"" ${tool}
      ${ARGN}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
endfunction()

# Makes output, a copy of the text file input (a path) with CR LF line ends.
function(velmo_crlf input output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DIN=${input} -DOUT=${output} -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake VERBATIM)
endfunction()

set(VELMO_MAN_OUTPUTS)
if(WIN32)
  # The programs and their documents side by side in one folder, as Windows users unpack them.
  set(VELMO_BIN_DIR .)
  set(VELMO_DOC_DIR .)
  set(VELMO_DOCUMENTS ${CMAKE_CURRENT_BINARY_DIR}/man/README.md
    ${CMAKE_CURRENT_BINARY_DIR}/man/copyright.txt)
  velmo_crlf(${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_BINARY_DIR}/man/README.md)
  velmo_crlf(${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/man/copyright.txt)
  find_program(VELMO_GROFF groff)
  if(VELMO_GROFF)
    foreach(page ${VELMO_MAN_PAGES})
      set(output ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.txt)
      velmo_convert(man/${page}.6 ${output}.lf ${VELMO_GROFF} -man -Tascii -P-cbou)
      velmo_crlf(${output}.lf ${output})
      list(APPEND VELMO_MAN_OUTPUTS ${output})
    endforeach()
  else()
    message(STATUS "groff not found: the man pages are left out of the Windows zip")
  endif()
else()
  set(VELMO_BIN_DIR ${VELMO_INSTALL_BINDIR})
  set(VELMO_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
  find_program(VELMO_GZIP gzip REQUIRED)
  foreach(page ${VELMO_MAN_PAGES})
    set(output ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.6.gz)
    velmo_convert(man/${page}.6 ${output} ${VELMO_GZIP} -9n)
    list(APPEND VELMO_MAN_OUTPUTS ${output})
  endforeach()
  set(VELMO_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/man/changelog.gz)
  velmo_convert(packaging/changelog ${VELMO_CHANGELOG} ${VELMO_GZIP} -9n)
endif()
add_custom_target(man-pages ALL DEPENDS ${VELMO_MAN_OUTPUTS} ${VELMO_CHANGELOG} ${VELMO_DOCUMENTS})

install(TARGETS ${VELMO_PROGRAMS} RUNTIME DESTINATION ${VELMO_BIN_DIR})
if(WIN32)
  install(FILES ${VELMO_MAN_OUTPUTS} ${VELMO_DOCUMENTS} DESTINATION ${VELMO_DOC_DIR})
else()
  install(FILES ${VELMO_MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES packaging/copyright ${VELMO_CHANGELOG} README.md DESTINATION ${VELMO_DOC_DIR})
endif()
if(VELMO_DATA_FILES)
  if(WIN32)
    set(VELMO_DATA_DESTINATION .)
  else()
    set(VELMO_DATA_DESTINATION ${VELMO_DATA_INSTALL_DIR})
  endif()
  install(DIRECTORY ${VELMO_DATA_FILES}/ DESTINATION ${VELMO_DATA_DESTINATION}
    FILES_MATCHING PATTERN book.bk PATTERN *.ftw PATTERN *.ftb PATTERN *.bbw PATTERN *.bbb)
endif()

# ---- Packages ----

set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VENDOR "The Velmo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess engine for xboard and UCI graphical interfaces")
# The Debian package's long description: its lines as they stand.
set(CPACK_PACKAGE_DESCRIPTION [=[
Velmo is a chess engine: a console program without a window that plays
chess for a graphical front end over the xboard or the UCI protocol. It
searches with iterative-deepening alpha-beta over rotated bitboards,
evaluates with hand-tuned terms, and has its own opening book and endgame
tables.

The package holds the engine, with an opening book and the three-man
endgame tables, and its two tools: velmo-book builds an opening book
from PGN games or Scid opening files, and velmo-tbgen generates the
endgame tables of three and four men.]=])
set(CPACK_STRIP_FILES ON)
set(VELMO_MAINTAINER "The Velmo developers <velmo@example.org>" CACHE STRING
  "The Maintainer field of the Debian package")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xboard | polyglot")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

if(WIN32)
  set(CPACK_SYSTEM_NAME windows-x64)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
