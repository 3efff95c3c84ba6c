# Makes (ACTION=make) or removes (ACTION=remove) the Wine prefix of one test run.
#   cmake -DWINE=... -DWINESERVER=... -DPREFIX=... -DACTION=make|remove -P wine_prefix.cmake
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
# No desktop integration, no Mono or Gecko installer prompts: only what the tests use.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml,winemenubuilder.exe=d")
# Wine keeps each prefix's server socket in a directory of its own under the temporary
# directory, named after the prefix's device and inode: /tmp/wine-XXXXXX/server-DEV-INODE.
# It outlives the server and the prefix, so it goes with the prefix.
function(remove_server_directory)
  if(NOT EXISTS "${PREFIX}")
    return()
  endif()
  execute_process(COMMAND stat -c "%D %i" "${PREFIX}" OUTPUT_VARIABLE identity
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(identity)
  list(GET identity 0 device)
  list(GET identity 1 inode)
  math(EXPR inode "${inode}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" inode "${inode}")
  set(temporary "$ENV{TMPDIR}")
  if(NOT temporary)
    set(temporary /tmp)
  endif()
  file(GLOB servers "${temporary}/wine-*/server-${device}-${inode}")
  foreach(server IN LISTS servers)
    get_filename_component(parent "${server}" DIRECTORY)
    file(REMOVE_RECURSE "${server}")
    file(GLOB left "${parent}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${parent}")
    endif()
  endforeach()
endfunction()

if(ACTION STREQUAL "make")
  execute_process(COMMAND ${WINESERVER} -k OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  remove_server_directory()
  file(REMOVE_RECURSE "${PREFIX}")
  file(MAKE_DIRECTORY "${PREFIX}")
  # One server for the whole run, so that each test's Wine starts warm; it ends by itself two
  # minutes after the last Wine process, should the cleanup never run.
  # Output goes to a file, not a pipe: Wine's background processes would hold a pipe open.
  set(log "${PREFIX}.log")
  execute_process(COMMAND ${WINESERVER} -p120 OUTPUT_FILE ${log} ERROR_FILE ${log})
  execute_process(COMMAND ${WINE} wineboot -i RESULT_VARIABLE result TIMEOUT 240
    OUTPUT_FILE ${log} ERROR_FILE ${log})
  if(NOT result EQUAL 0 OR NOT EXISTS "${PREFIX}/drive_c/windows/system32")
    message(FATAL_ERROR "could not make the Wine prefix ${PREFIX} (wineboot: ${result})")
  endif()
  message(STATUS "Wine prefix ready: ${PREFIX}")
elseif(ACTION STREQUAL "remove")
  execute_process(COMMAND ${WINESERVER} -k OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  remove_server_directory()
  file(REMOVE_RECURSE "${PREFIX}")
  file(REMOVE "${PREFIX}.log")
endif()
