# The Built-Using field of a statically linked .deb: the Debian source packages whose code the
# static link copies into the executable (the C library, the C++ library and GCC's support
# library), found from the very archives that this compiler links, as dpkg knows them.
#   volmo_built_using(VARIABLE)
# sets VARIABLE to "glibc (= 2.36-9+deb12u15), gcc-12 (= 12.2.0-14+deb12u1)" or, where dpkg
# does not know the archives (not a Debian system), to "".
function(volmo_built_using variable)
  set(sources "")
  find_program(VOLMO_DPKG_QUERY dpkg-query)
  foreach(archive libc.a libstdc++.a libgcc.a libgcc_eh.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${archive}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT VOLMO_DPKG_QUERY OR NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      continue()
    endif()
    file(REAL_PATH "${path}" path)
    # "libc6-dev:amd64: /usr/lib/x86_64-linux-gnu/libc.a": the binary package that holds it.
    execute_process(COMMAND ${VOLMO_DPKG_QUERY} -S "${path}"
      OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed OR NOT owner MATCHES "^([^:, ]+)(:[a-z0-9]+)?: ")
      continue()
    endif()
    execute_process(COMMAND ${VOLMO_DPKG_QUERY} -W
      "-f=\${source:Package} (= \${source:Version})" "${CMAKE_MATCH_1}${CMAKE_MATCH_2}"
      OUTPUT_VARIABLE source OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND sources "${source}")
  endforeach()
  list(REMOVE_DUPLICATES sources)
  list(JOIN sources ", " sources)
  set(${variable} "${sources}" PARENT_SCOPE)
endfunction()
