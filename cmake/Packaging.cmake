# Install rules and packages: a Debian package on Linux, a zip on Windows.
include(GNUInstallDirs)

if(WIN32)
  # The zip's program is stripped, and its debug information goes beside it
  # in textconv.debug, which the program names in its debug link: addr2line
  # and gdb find it there and turn a report's addresses into source lines.
  # The header's link time is left 0, and objcopy, which would write its own
  # time there, is given the same, so that a build does not depend on when.
  target_link_options(textconv PRIVATE LINKER:--no-insert-timestamp)
  set(shipped ${CMAKE_BINARY_DIR}/shipped)
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
  add_custom_command(OUTPUT ${shipped}/textconv.exe ${shipped}/textconv.debug
    COMMAND ${CMAKE_COMMAND} -E make_directory ${shipped}
    COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:textconv> ${shipped}/textconv.debug
    COMMAND ${objcopy} --strip-all --add-gnu-debuglink=${shipped}/textconv.debug
            $<TARGET_FILE:textconv> ${shipped}/textconv.exe
    DEPENDS textconv)
  add_custom_target(shipped_program ALL DEPENDS ${shipped}/textconv.exe ${shipped}/textconv.debug)
  install(PROGRAMS ${shipped}/textconv.exe DESTINATION .)
  install(FILES ${shipped}/textconv.debug README.md LICENSE DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "textconv-${PROJECT_VERSION}-win32")
  # CPack's zip lists the files as the file system returns them and records
  # the builder's user: it is made again, sorted and without either.
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/RepackZip.cmake)
else()
  install(TARGETS textconv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Debian wants manual pages and the changelog compressed, reproducibly.
  configure_file(doc/textconv.1 ${CMAKE_BINARY_DIR}/textconv.1 @ONLY)
  set(compressed ${CMAKE_BINARY_DIR}/textconv.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/textconv.1 > ${CMAKE_BINARY_DIR}/textconv.1.gz
    COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/doc/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/textconv.1 ${CMAKE_SOURCE_DIR}/doc/changelog)
  add_custom_target(compressed_docs ALL DEPENDS ${compressed})
  install(FILES ${CMAKE_BINARY_DIR}/textconv.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz doc/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR DEB)
  # The package's program is stripped by the generator, which keeps its
  # debug information for textconv-dbgsym, under /usr/lib/debug/.build-id/.
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebianPackages.cmake)
endif()

# Every date in a package is the last commit's, or the changelog's without
# git, unless SOURCE_DATE_EPOCH is given: read when cpack runs.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/PackageDate.cmake)
set(CPACK_TEXTCONV_SOURCE_DIR ${CMAKE_SOURCE_DIR})

set(CPACK_PACKAGE_NAME textconv)
set(CPACK_PACKAGE_VENDOR "The textconv authors")
set(CPACK_PACKAGE_CONTACT "textconv maintainers <maintainers@textconv.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "convert a text file to sentence case, 7-bit bytes or upper case")
set(CPACK_PACKAGE_DESCRIPTION
  "textconv converts one text file into a new one, byte by byte, keeping line
breaks exactly: sentence case (-C), removal of every byte from 127 up (-R) or
upper case (-U). Only ASCII letters are cased, and the program never empties
the file it is reading.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://textconv.invalid/")
include(CPack)
