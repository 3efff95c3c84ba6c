# Builds of the program in scratch directories, as a newcomer makes them: each configures and
# builds from this source tree with GoogleTest hidden and runs the volmo it gets. They run on a
# Linux host only, and each builds with both cores.
if(WIN32 OR CMAKE_CROSSCOMPILING)
  return()
endif()
foreach(case quick_start dynamic_link static_libraries_missing clang)
  add_test(NAME build.${case}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_build.sh ${case} ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR})
  set_tests_properties(build.${case} PROPERTIES PROCESSORS 2 TIMEOUT 600 SKIP_RETURN_CODE 77)
endforeach()
