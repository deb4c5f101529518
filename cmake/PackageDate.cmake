# Read by cpack before it makes a package: the date it gives every file in
# the package, so that a package built again from the same tree, in any
# folder and at any time, is the same. SOURCE_DATE_EPOCH wins when given;
# otherwise the last commit's time, and without git the changelog's date.

# The changelog's first entry ends with " -- NAME <MAIL>  Tue, 22 Dec 2026
# 12:00:00 +0000"; its date in seconds since 1970, from the civil calendar.
function(changelog_epoch changelog out)
  file(STRINGS ${changelog} trailer REGEX "^ -- " LIMIT_COUNT 1)
  set(date "([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])")
  if(NOT trailer MATCHES "${date}")
    message(FATAL_ERROR "No date in the trailer line of ${changelog}")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months ${CMAKE_MATCH_2} month)
  math(EXPR month "${month} + 1")
  set(year ${CMAKE_MATCH_3})
  # The year taken to start in March puts the leap day at its end.
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400
                  + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
  math(EXPR seconds "${days} * 86400 + ${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60
                     + ${CMAKE_MATCH_6} - (${CMAKE_MATCH_7}1) * (${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()

# Only the tree's own repository counts, not one that a copy of it lies in.
get_filename_component(above ${CPACK_TEXTCONV_SOURCE_DIR} DIRECTORY)
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env GIT_CEILING_DIRECTORIES=${above}
            ${GIT_EXECUTABLE} -c safe.directory=* log -1 --format=%ct
    WORKING_DIRECTORY ${CPACK_TEXTCONV_SOURCE_DIR}
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  changelog_epoch(${CPACK_TEXTCONV_SOURCE_DIR}/debian/changelog epoch)
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
