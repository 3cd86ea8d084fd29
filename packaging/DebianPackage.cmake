# The Debian package: `cpack -G DEB` in the build folder makes
# piptub_VERSION-RELEASE_ARCH.deb with both programs, the man pages, the
# sample work file, the terms of use (copyright) and the Debian changelog,
# installed under /usr.

set(PIPTUB_PACKAGE_MAINTAINER "PIPTUB maintainers <maintainers@piptub.invalid>"
  CACHE STRING "The Maintainer field of the Debian package")
set(PIPTUB_PACKAGE_RELEASE 1 CACHE STRING "The Debian revision of the package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME piptub)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PIPTUB_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripComments.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven task list for an 80x25 colour text screen")
# The long description, below the summary line, speaks as the programs' own
# information screens do. CPack indents its lines and marks the empty ones.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
A modified form of a personal information manager, a reminder: it is not
intended to replace your appointment book or schedule. piptub keeps tasks
(jobs) in a plain-text work file of at most 500 entries, each with a task
text, the date entered, an optional due date, a reference and up to five
comment lines. It provides routines for entry of data, viewing your data
(with date compare), deleting entries and editing comments, printing,
minimum file maintenance and a convenient monthly perpetual calendar.

tub-info shows one screen of information about the package.

A sample work file is in /usr/share/piptub/JOB.DAT.]])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PIPTUB_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PIPTUB_PACKAGE_MAINTAINER})
# The terms of use (packaging/copyright) forbid selling the programs, so the
# package is not free software in Debian's sense.
set(CPACK_DEBIAN_PACKAGE_SECTION non-free/utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the programs link (ncursesw, libstdc++,
# libc), found by dpkg-shlibdeps. Printing loads libcups at run time only
# when something is printed, piptub --export-ical loads libical only when
# it runs, and piptub --sync libcurl and libxml2 (with libical) only when it
# runs, so the package runs without any of them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2, libical3, libcurl4, libxml2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The terms of use in Debian's machine-readable format and the changelog of
# the package, compressed as Debian keeps it (-n: no time stamp).
set(piptub_changelog ${CMAKE_CURRENT_LIST_DIR}/changelog.Debian)
if(GZIP_PROGRAM)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/changelog.Debian.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${piptub_changelog} > ${PROJECT_BINARY_DIR}/changelog.Debian.gz
    DEPENDS ${piptub_changelog}
    VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
  set(piptub_changelog ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${piptub_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME piptub)

include(CPack)
