# Install rules on Linux, from which debian/ makes the Debian packages; on
# Windows the same and a zip, made by CPack.
include(GNUInstallDirs)

if(NOT WIN32)
  # The program and its manual page; the Debian package's changelog and
  # copyright are debhelper's to install.
  install(TARGETS textconv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  configure_file(doc/textconv.1 ${CMAKE_BINARY_DIR}/textconv.1 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/textconv.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  return()
endif()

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
# Every date in the zip is the last commit's, or the changelog's without
# git, unless SOURCE_DATE_EPOCH is given: read when cpack runs.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/PackageDate.cmake)
set(CPACK_TEXTCONV_SOURCE_DIR ${CMAKE_SOURCE_DIR})
include(CPack)
