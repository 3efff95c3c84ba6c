# Packs the staged Windows files into the zip (included by windows/windows_packages.cmake).
# It packs them with Info-ZIP the same way from any build of one commit: no extra fields (no
# owner, no access or change time), members in name order, every file dated SOURCE_DATE_EPOCH
# in UTC, no directory entries.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
list(SORT members)
set(zip "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip")
file(REMOVE "${zip}")
execute_process(COMMAND touch -d "@$ENV{SOURCE_DATE_EPOCH}" ${members}
  WORKING_DIRECTORY "${stage}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${CPACK_VOLMO_ZIP} -X -D -q -9 "${zip}" ${members}
  WORKING_DIRECTORY "${stage}" COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES "${zip}")
