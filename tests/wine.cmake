# Wine for the tests: the loader and the server (VOLMO_WINE, VOLMO_WINESERVER, empty when Wine
# is not installed), and a fixture that makes a fresh Wine prefix before the tests that name it
# (FIXTURES_REQUIRED wine_prefix) and removes it after them.
find_program(VOLMO_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
find_program(VOLMO_WINE NAMES wine64 wine)
find_program(VOLMO_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VOLMO_WINESERVER NAMES wineserver)

function(volmo_add_wine_prefix_fixture test_prefix prefix)
  foreach(step setup:make cleanup:remove)
    string(REPLACE ":" ";" step "${step}")
    list(GET step 0 name)
    list(GET step 1 action)
    add_test(NAME ${test_prefix}prefix_${name}
      COMMAND ${CMAKE_COMMAND} -DWINE=${VOLMO_WINE} -DWINESERVER=${VOLMO_WINESERVER}
        -DPREFIX=${prefix} -DACTION=${action} -P ${PROJECT_SOURCE_DIR}/tests/e2e/wine_prefix.cmake)
  endforeach()
  set_tests_properties(${test_prefix}prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)
  set_tests_properties(${test_prefix}prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix)
endfunction()
