# The Debian packages (cpack -G DEB, run by scripts/package):
#   quorvat      quorvat-run, the plug-ins and the shared libraries, the schema and the demo
#                files, the manual page; its dependencies are read from the binaries.
#   quorvat-dev  the kit's headers and CMake package; depends on quorvat of the same version.
# The install rules are relocatable, so any build (the test suite's too) packages for /usr.

set(QUORVAT_PACKAGE_MAINTAINER "Quorvat maintainers <maintainers@quorvat.example>"
    CACHE STRING "Maintainer field of the Debian packages")
set(QUORVAT_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc)

# Debian wants a copyright file and a changelog in each package's documentation folder.
string(TIMESTAMP QUORVAT_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog VERBATIM)
add_custom_target(quorvat_package_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
foreach(pkg quorvat quorvat-dev)
  if(pkg STREQUAL quorvat)
    set(component runtime)
  else()
    set(component dev)
  endif()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${QUORVAT_DOCDIR}/${pkg} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvat)
set(CPACK_PACKAGE_VENDOR "Quorvat")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUORVAT_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUORVAT_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME quorvat)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
# Read from the binaries by dpkg-shlibdeps.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# The product's own libraries, for dpkg-shlibdeps to find (paths inside the package).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${QUORVAT_INSTALL_LIBDIR})
# create-demo runs the sqlite3 shell (and psql for a PostgreSQL database).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS sqlite3)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS postgresql-client)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "payroll-to-accounting interface of the Quorvat payroll suite
quorvat-run loads the suite's process plug-ins and runs them in their window
or, in batch mode, from scripts and schedulers. The package holds the plug-in
CNmPlimo, which takes the posting movements of a process date from the payroll
database (SQLite or PostgreSQL) and hands them to the firm's accounting system
as a tab-separated flat file, a JSON file, a JSON post to its web service or
ledger posting files, each with a manifest that quorvat-run --verificar checks.
The payroll schema and a demo database maker are in /usr/share/quorvat.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME quorvat-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
# find_package(Quorvat) finds Qt 6 and nlohmann/json for the kit's targets.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "quorvat (= ${PROJECT_VERSION}), qt6-base-dev, nlohmann-json3-dev")
set(CPACK_DEBIAN_DEV_DESCRIPTION "kit for process plug-ins of the Quorvat payroll suite
The headers and the CMake package (find_package(Quorvat)) of the suite's
general library and of the host libraries under it: data sets over SQLite and
PostgreSQL, the database error log, process flags and record numbering,
output-file naming, reports and the process-form framework, as quorvat-run and
its plug-ins use them.")

include(CPack)
