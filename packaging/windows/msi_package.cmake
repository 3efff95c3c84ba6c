# Builds Volmo's Windows Installer package from a folder of files: every file in it is
# installed into Program Files\Volmo, so the MSI carries exactly what the zip carries when both
# are made from the same staged files (windows_packages.cmake). Needs wixl and msibuild
# (Debian: wixl, msitools).
#   volmo_msi(FOLDER VERSION MSI): VERSION has four fields, as project(VERSION) gives them.
# Run as a script, it does the same for -DFOLDER= -DVERSION= -DMSI= (the tests use it to make
# packages of other versions).
#
# Every GUID is derived, never random, so that two builds give the same bytes:
# - the UpgradeCode is fixed: it ties every version together for the major upgrade;
# - the ProductCode comes from the version, so each version is a product of its own;
# - the package code from the version and the files' contents;
# - each component's GUID from the file's name: a component keeps its GUID while it installs
#   the same file at the same place, as Windows Installer's component rules ask.
# Windows Installer compares only three version fields (major < 256, minor < 256, build
# < 65536), so the fourth goes into the third: MAJOR.MINOR.(PATCH * 1000 + TWEAK); 1.0.0.2 is
# 1.0.2, 1.0.1.0 is 1.0.1000, and their order is ours.
cmake_minimum_required(VERSION 3.20)
set(VOLMO_MSI_UPGRADE_CODE 449FB28F-BC70-4959-8E30-2B2851118E46)
set(VOLMO_MSI_HELP_LINK "https://example.org/volmo")
set(volmo_msi_dir ${CMAKE_CURRENT_LIST_DIR})

# volmo_msi_product_version(VERSION OUT): the three-field version that Windows Installer
# compares.
function(volmo_msi_product_version version out)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$" OR CMAKE_MATCH_1 GREATER 255
     OR CMAKE_MATCH_2 GREATER 255 OR CMAKE_MATCH_3 GREATER 64 OR CMAKE_MATCH_4 GREATER 999)
    message(FATAL_ERROR "version ${version} does not map into an MSI version "
      "(at most 255.255.64.999)")
  endif()
  math(EXPR build "${CMAKE_MATCH_3} * 1000 + ${CMAKE_MATCH_4}")
  if(build GREATER 65535)
    message(FATAL_ERROR "version ${version} does not map into an MSI version")
  endif()
  set(${out} "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${build}" PARENT_SCOPE)
endfunction()

# volmo_msi_guid(NAME OUT): a GUID derived from NAME within Volmo's UpgradeCode.
function(volmo_msi_guid name out)
  string(UUID guid NAMESPACE ${VOLMO_MSI_UPGRADE_CODE} NAME "${name}" TYPE SHA1 UPPER)
  set(${out} ${guid} PARENT_SCOPE)
endfunction()

# volmo_msi_short_name(NAME TAKEN OUT): an 8.3 name for the File table, none of the list
# TAKEN; NAME itself when it is one.
function(volmo_msi_short_name name taken_list out)
  if(name MATCHES "^([A-Za-z0-9_-]+)(\\.[A-Za-z0-9_-]+)?$")
    string(LENGTH "${CMAKE_MATCH_1}" base_length)
    string(LENGTH "${CMAKE_MATCH_2}" extension_length)
    if(base_length LESS_EQUAL 8 AND extension_length LESS_EQUAL 4)
      set(${out} "${name}" PARENT_SCOPE)
      return()
    endif()
  endif()
  string(REGEX REPLACE "\\.[^.]*$" "" base "${name}")
  string(REGEX MATCH "\\.[^.]*$" extension "${name}")
  string(REGEX REPLACE "[^A-Za-z0-9_]" "" base "${base}")
  string(REGEX REPLACE "[^A-Za-z0-9_.]" "" extension "${extension}")
  string(SUBSTRING "${base}" 0 6 base)
  string(SUBSTRING "${extension}" 0 4 extension)
  foreach(n RANGE 1 9)
    string(TOUPPER "${base}~${n}${extension}" short)
    if(NOT short IN_LIST ${taken_list})
      set(${out} "${short}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no short name left for ${name}")
endfunction()

# volmo_msi_run(COMMAND...): runs a tool in the work folder, and stops with its output if it
# fails.
function(volmo_msi_run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "${ARGN}: ${output}")
  endif()
endfunction()

function(volmo_msi folder version msi)
  find_program(VOLMO_WIXL wixl)
  find_program(VOLMO_MSIBUILD msibuild)
  if(NOT VOLMO_WIXL OR NOT VOLMO_MSIBUILD)
    message(FATAL_ERROR "the MSI needs wixl and msibuild (Debian: wixl msitools)")
  endif()
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    message(FATAL_ERROR "the MSI needs SOURCE_DATE_EPOCH")
  endif()
  volmo_msi_product_version(${version} product_version)
  volmo_msi_guid("ProductCode ${version}" product_code)
  set(upgrade_code ${VOLMO_MSI_UPGRADE_CODE})
  set(help_link ${VOLMO_MSI_HELP_LINK})
  set(manufacturer "The Volmo authors")
  set(summary "list the running processes and terminate one by id or name")
  set(VERSION ${version})

  # The work folder holds the files under their own names, the icon and the source: wixl
  # takes only relative file names.
  get_filename_component(msi "${msi}" ABSOLUTE)
  set(work "${msi}.work")
  file(REMOVE_RECURSE "${work}")
  file(GLOB members LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
  list(SORT members)
  set(components "")
  set(component_refs "")
  set(short_names "")
  set(taken "")
  set(contents "")
  foreach(member IN LISTS members)
    if(IS_DIRECTORY "${folder}/${member}")
      message(FATAL_ERROR "the MSI takes files only, not the folder ${member}")
    endif()
    file(COPY "${folder}/${member}" DESTINATION "${work}/files")
    string(MAKE_C_IDENTIFIER "${member}" id)
    volmo_msi_guid("Component ${member}" guid)
    string(APPEND components
      "          <Component Id=\"${id}\" Guid=\"${guid}\" Win64=\"yes\">\n"
      "            <File Id=\"${id}\" Name=\"${member}\" Source=\"files/${member}\" KeyPath=\"yes\"/>\n"
      "          </Component>\n")
    string(APPEND component_refs "      <ComponentRef Id=\"${id}\"/>\n")
    volmo_msi_short_name("${member}" taken short)
    list(APPEND taken "${short}")
    if(NOT short STREQUAL member)
      list(APPEND short_names -q "UPDATE `File` SET `FileName` = '${short}|${member}' WHERE `File` = '${id}'")
    endif()
    file(SHA256 "${folder}/${member}" hash)
    string(APPEND contents "${member} ${hash}\n")
  endforeach()
  if(NOT "volmo.exe" IN_LIST members)
    message(FATAL_ERROR "no volmo.exe in ${folder}")
  endif()
  string(SHA256 contents_hash "${contents}")
  volmo_msi_guid("Package ${version} ${contents_hash}" package_code)
  file(COPY "${volmo_msi_dir}/../../resources/volmo.ico" DESTINATION "${work}")
  configure_file("${volmo_msi_dir}/volmo.wxs.in" "${work}/volmo.wxs" @ONLY)

  # The cabinet records each file's time: the package's, in UTC.
  file(GLOB staged "${work}/files/*")
  volmo_msi_run(touch -d "@$ENV{SOURCE_DATE_EPOCH}" ${staged})
  file(REMOVE "${msi}")
  volmo_msi_run(${CMAKE_COMMAND} -E env TZ=UTC0 ${VOLMO_WIXL} -a x64 -o "${msi}" volmo.wxs)

  # What wixl cannot say: the folder appended to the system PATH on install and taken out on
  # uninstall ("=-*": set, remove, system; "[~];" keeps what is there), the install location
  # in the uninstall entry, the executable's version for the file rules, the short names, and
  # the package code.
  set(environment_columns
    "`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, "
    "`Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`")
  string(JOIN "" environment_columns ${environment_columns})
  # (Called directly: the template "x64;1033" would split in a list of arguments.)
  execute_process(COMMAND ${VOLMO_MSIBUILD} "${msi}"
    -q "CREATE TABLE `Environment` (${environment_columns})"
    -q "INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PATH', '=-*PATH', '[~];[INSTALLDIR]', 'volmo_exe')"
    -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
    -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)"
    -q "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('SetInstallLocation', 51, 'ARPINSTALLLOCATION', '[INSTALLDIR]')"
    -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('SetInstallLocation', 1001)"
    -q "UPDATE `File` SET `Version` = '${version}', `Language` = '3081' WHERE `File` = 'volmo_exe'"
    ${short_names}
    -s "Volmo ${version}" "${manufacturer}" "x64;1033" "{${package_code}}"
    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    message(FATAL_ERROR "msibuild: ${output}")
  endif()
  volmo_msi_run("${volmo_msi_dir}/msi_times.sh" "${msi}" "$ENV{SOURCE_DATE_EPOCH}")
  file(REMOVE_RECURSE "${work}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  volmo_msi("${FOLDER}" "${VERSION}" "${MSI}")
endif()
