# Installation and packages: `cmake --install build` puts the program, the
# plot helper, the manual page, the configuration profiles, the README with
# the documents it links to, and the bundled sample in the usual places;
# `cpack --config build/CPackConfig.cmake` builds a .deb and a .tar.gz.
#
#   bin/brelvik, bin/brelvik-plot
#   share/man/man1/brelvik.1,            (brelvik.1.gz and brelvik-plot.1.gz
#                  brelvik-plot.1         in the .deb)
#   share/brelvik/profiles/<dataset>/    brelvik.cnf and README.md
#   share/doc/brelvik/                   README.md, LICENSE, CITATION.cff,
#                                        docs/ (the pages and figures the
#                                        README links to), examples/
#                                        (in the .deb: copyright and
#                                        changelog.gz in place of LICENSE)
#
# The program finds the profiles from its own place, bin/../share/brelvik/profiles,
# so the two folders keep that relation under any prefix.
include(GNUInstallDirs)

set(BRELVIK_INSTALL_PROFILESDIR ${CMAKE_INSTALL_DATADIR}/brelvik/profiles)
file(RELATIVE_PATH brelvik_profiles_from_bin
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${BRELVIK_INSTALL_PROFILESDIR})
if(NOT brelvik_profiles_from_bin STREQUAL "../share/brelvik/profiles")
  message(WARNING "The profiles are installed in ${BRELVIK_INSTALL_PROFILESDIR} and the program in "
                  "${CMAKE_INSTALL_BINDIR}: the installed program looks for them in "
                  "../share/brelvik/profiles from its own folder and will not find them there")
endif()

install(TARGETS brelvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/plot_features.py
        DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME brelvik-plot)
# The manual pages carry the version set once, in the project() line.
set(BRELVIK_MANUAL_PAGES brelvik.1 brelvik-plot.1)
foreach(page IN LISTS BRELVIK_MANUAL_PAGES)
  configure_file(${CMAKE_SOURCE_DIR}/docs/${page}.in ${CMAKE_BINARY_DIR}/${page} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/profiles/
        DESTINATION ${BRELVIK_INSTALL_PROFILESDIR}
        FILES_MATCHING PATTERN "brelvik.cnf" PATTERN "README.md")
# The README keeps its relative links: docs/ beside it, as in the sources.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/CITATION.cff
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/plotting.md ${CMAKE_SOURCE_DIR}/docs/summary.md ${CMAKE_SOURCE_DIR}/docs/windows.md
              ${CMAKE_SOURCE_DIR}/docs/python.md ${CMAKE_SOURCE_DIR}/docs/python_example.py
              ${CMAKE_SOURCE_DIR}/docs/fall_sample.png ${CMAKE_SOURCE_DIR}/docs/axes.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${CMAKE_SOURCE_DIR}/examples/fall_sample.csv ${CMAKE_SOURCE_DIR}/examples/brelvik.cnf
              ${CMAKE_SOURCE_DIR}/examples/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME brelvik)
set(CPACK_PACKAGE_VENDOR "brelvik developers")
# The .deb's Maintainer field: "Name <address>", as Debian policy
# (and lintian) ask; also the contact of the copyright file and changelog.
set(CPACK_PACKAGE_CONTACT "brelvik developers <brelvik@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Feature files for fall studies from inertial-sensor recordings")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Lines of at most 80 characters, as the .deb's control file wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "brelvik turns raw recordings of a body-worn inertial sensor (a three-axis\n"
    "accelerometer and a three-axis gyroscope), as text or as binary data sets,\n"
    "into feature files for the study of falls: filtered and raw magnitudes of\n"
    "acceleration and angular rate, a free-fall counter, roll, pitch and yaw, and\n"
    "first differences, one row per sample. Configuration profiles for public\n"
    "fall datasets and a helper that draws a feature file (brelvik-plot) come\n"
    "with it.")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# brelvik-plot is a Python 3 script that draws with matplotlib.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-matplotlib")
set(CPACK_STRIP_FILES ON)

# What Debian's policy asks of a package's documentation, done on the .deb's
# staged files only: the manual pages compressed with gzip -9n, the licence in
# share/doc/brelvik/copyright (machine-readable format) and the changelog as
# changelog.gz.  The copyright file's licence text is LICENSE's.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE brelvik_license)
string(FIND "${brelvik_license}" "Permission is hereby granted" brelvik_license_start)
string(SUBSTRING "${brelvik_license}" ${brelvik_license_start} -1 brelvik_license)
string(STRIP "${brelvik_license}" brelvik_license)
string(REPLACE "\n\n" "\n.\n" brelvik_license "${brelvik_license}")
string(REPLACE "\n" "\n " BRELVIK_LICENSE_PARAGRAPHS " ${brelvik_license}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
find_program(BRELVIK_GZIP gzip)
set(BRELVIK_DEB_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(BRELVIK_DEB_MANDIR ${CMAKE_INSTALL_MANDIR})
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/prepare_deb.cmake.in
               ${CMAKE_BINARY_DIR}/debian/prepare_deb.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/debian/prepare_deb.cmake)
include(CPack)
