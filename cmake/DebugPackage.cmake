# Run by cpack once it has made the Debian packages: the debug-symbols
# package made again as Debian's own are. CPack writes the build folder's
# absolute path into its md5sums and gives it no documentation; here it gets
# md5sums of its own paths, a documentation folder that is a link to the
# program's (the copyright and changelog that Debian wants of every package)
# and the debug file without execute bits. Every date is SOURCE_DATE_EPOCH
# (set by PackageDate.cmake), which dpkg-deb takes as well.
cmake_policy(VERSION 3.25)
find_program(DPKG_DEB_EXECUTABLE dpkg-deb REQUIRED)

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "-dbgsym_[^/]*\\.ddeb$")
    continue()
  endif()
  set(root ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-root)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND ${DPKG_DEB_EXECUTABLE} --raw-extract ${package} ${root}
    COMMAND_ERROR_IS_FATAL ANY)

  set(name ${CPACK_PACKAGE_NAME})
  file(MAKE_DIRECTORY ${root}/usr/share/doc)
  file(CREATE_LINK ${name} ${root}/usr/share/doc/${name}-dbgsym SYMBOLIC)

  # Modes as Debian's, whatever the umask of the build.
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  list(SORT entries)
  set(md5sums "")
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK ${root}/${entry})
      continue()
    elseif(IS_DIRECTORY ${root}/${entry})
      file(CHMOD ${root}/${entry} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
      file(CHMOD ${root}/${entry} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
      if(NOT entry MATCHES "^DEBIAN/")
        file(MD5 ${root}/${entry} md5)
        string(APPEND md5sums "${md5}  ${entry}\n")
      endif()
    endif()
  endforeach()
  file(WRITE ${root}/DEBIAN/md5sums "${md5sums}")
  file(CHMOD ${root}/DEBIAN/md5sums PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  file(REMOVE ${package})
  execute_process(
    COMMAND ${DPKG_DEB_EXECUTABLE} --root-owner-group -Zgzip -z9 --build ${root} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
