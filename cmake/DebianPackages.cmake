# Run by cpack once it has made the Debian packages: each is put together
# again by dpkg-deb, as Debian's own are, from what CPack gave it. CPack's
# archives keep the modes of the builder's umask, and its debug-symbols
# package lists the build folder's absolute path in its md5sums and has no
# documentation. Here every folder and program gets 0755 and every other
# file 0644; the debug-symbols package gets md5sums of its own paths and a
# documentation folder that is a link to the program's (the copyright and
# changelog that Debian wants of every package). Every date is
# SOURCE_DATE_EPOCH (set by PackageDate.cmake), which dpkg-deb takes too.
cmake_policy(VERSION 3.25)
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(DPKG_DEB_EXECUTABLE dpkg-deb REQUIRED)

set(program_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
set(data_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(name ${CPACK_PACKAGE_NAME})

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(root ${CPACK_TOPLEVEL_DIRECTORY}/rebuilt-root)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND ${DPKG_DEB_EXECUTABLE} --raw-extract ${package} ${root}
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "-dbgsym_[^/]*$" debug_symbols ${package})
  if(debug_symbols)
    file(MAKE_DIRECTORY ${root}/usr/share/doc)
    file(CREATE_LINK ${name} ${root}/usr/share/doc/${name}-dbgsym SYMBOLIC)
  endif()

  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK ${root}/${entry})
      continue()
    elseif(IS_DIRECTORY ${root}/${entry} OR entry MATCHES "^usr/bin/")
      file(CHMOD ${root}/${entry} PERMISSIONS ${program_mode})
    else()
      file(CHMOD ${root}/${entry} PERMISSIONS ${data_mode})
    endif()
  endforeach()

  if(debug_symbols)
    list(FILTER entries EXCLUDE REGEX "^DEBIAN/")
    list(SORT entries)
    set(md5sums "")
    foreach(entry IN LISTS entries)
      if(NOT IS_DIRECTORY ${root}/${entry} AND NOT IS_SYMLINK ${root}/${entry})
        file(MD5 ${root}/${entry} md5)
        string(APPEND md5sums "${md5}  ${entry}\n")
      endif()
    endforeach()
    file(WRITE ${root}/DEBIAN/md5sums "${md5sums}")
    file(CHMOD ${root}/DEBIAN/md5sums PERMISSIONS ${data_mode})
  endif()

  file(REMOVE ${package})
  execute_process(
    COMMAND ${DPKG_DEB_EXECUTABLE} --root-owner-group -Zgzip -z9 --build ${root} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
