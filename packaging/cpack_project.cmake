# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE).
# Every timestamp in a package is the time of the last commit, SOURCE_DATE_EPOCH, so that two
# builds of one commit give the same bytes: CPack's Debian generator takes it from the
# environment, and so does zip_package.cmake. A value already in the environment wins; without
# git (an exported tree), it is the date of the changelog's latest entry.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source "${CPACK_VOLMO_SOURCE_DIR}")
  execute_process(COMMAND git -C "${source}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND top STREQUAL source)
    execute_process(COMMAND git -C "${source}" log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    file(STRINGS "${source}/packaging/debian/changelog" trailer REGEX "^ -- " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- [^>]*>  " "" date "${trailer}")
    execute_process(COMMAND date -u -d "${date}" +%s
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no time for the package: set SOURCE_DATE_EPOCH")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
message(STATUS "package timestamp SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}")

# The lintian override is the .deb's alone; the RPM takes Fedora's places for some files.
if(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_INSTALL_SCRIPTS "")
  set(CPACK_PRE_BUILD_SCRIPTS "${CPACK_VOLMO_SOURCE_DIR}/packaging/rpm/stage.cmake")
endif()
