# Install rules and packages: a Debian package on Linux, a zip on Windows.
include(GNUInstallDirs)

if(WIN32)
  install(TARGETS textconv RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "textconv-${PROJECT_VERSION}-win32")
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
endif()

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
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://textconv.invalid/")
include(CPack)
