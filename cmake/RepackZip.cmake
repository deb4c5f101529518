# Run by cpack once it has made the zip: the zip made again from the same
# files, in the order of their names, each dated SOURCE_DATE_EPOCH (set by
# PackageDate.cmake), with no folder entries and, by Info-ZIP's -X, without
# the builder's user and group or any other time.
cmake_policy(VERSION 3.25)
if(NOT CPACK_GENERATOR STREQUAL "ZIP")
  return()
endif()
find_program(ZIP_EXECUTABLE zip REQUIRED)
find_program(TOUCH_EXECUTABLE touch REQUIRED)

get_filename_component(top ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${top} ${CPACK_TEMPORARY_DIRECTORY}/*)
list(SORT files)
execute_process(COMMAND ${TOUCH_EXECUTABLE} -d @$ENV{SOURCE_DATE_EPOCH} ${files}
  WORKING_DIRECTORY ${top} COMMAND_ERROR_IS_FATAL ANY)

foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE ${zip})
  # A zip holds local times: UTC makes them the same on every machine.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 LC_ALL=C
            ${ZIP_EXECUTABLE} -q -X -D -9 ${zip} ${files}
    WORKING_DIRECTORY ${top} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
