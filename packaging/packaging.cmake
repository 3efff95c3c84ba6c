# Installing and packaging, included by the top CMakeLists.txt.
#   Linux: bin/volmo, its manual page, the copyright and changelog, the completions for bash,
#          zsh and fish; the Debian package holds the same (volmo_VERSION_ARCH.deb), and so does
#          the RPM, in Fedora's places (volmo-VERSION-1.ARCH.rpm; see rpm/rpm.cmake).
#   Windows: volmo.exe, README.txt, LICENSE.txt and the notices of the runtime libraries linked
#            in (THIRD-PARTY-NOTICES.txt), all CR LF, in volmo-VERSION-win64.zip and in the
#            MSI volmo-VERSION-win64.msi (see windows/).
# The packages ship stripped executables (the build tree keeps its symbols for debugging), and
# two builds of one commit give packages of the same bytes: see cpack_project.cmake.
include(GNUInstallDirs)
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)

# volmo_as_field_body(TEXT VARIABLE): TEXT as the body of a Debian control field: each line
# indented by a space, an empty line as " .".
function(volmo_as_field_body text variable)
  string(STRIP "${text}" text)
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# Directories get the same modes whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  install(TARGETS volmo RUNTIME DESTINATION .)
  # The readme for Windows users and the licence, with CR LF line ends.
  set(windows_doc_dir ${PROJECT_BINARY_DIR}/windows-doc)
  configure_file(${packaging_dir}/windows/README.txt ${windows_doc_dir}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${windows_doc_dir}/LICENSE.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${windows_doc_dir}/README.txt ${windows_doc_dir}/LICENSE.txt DESTINATION .)
  # The notices of the runtime code linked into volmo.exe, with Windows line ends.
  set(notices_in ${packaging_dir}/windows/THIRD-PARTY-NOTICES.txt.in)
  set(exception_text ${packaging_dir}/licenses/GCC-exception-3.1.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${notices_in} ${exception_text})
  file(READ ${exception_text} VOLMO_GCC_EXCEPTION)
  string(STRIP "${VOLMO_GCC_EXCEPTION}" VOLMO_GCC_EXCEPTION)
  file(READ ${notices_in} notices)
  string(CONFIGURE "${notices}" notices @ONLY)
  string(REPLACE "\n" "\r\n" notices "${notices}")
  file(WRITE ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt.new "${notices}")
  configure_file(${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt.new
    ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt COPYONLY)
  install(FILES ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt DESTINATION .)
else()
  # Debian's way: the manual page and the changelog compressed by gzip -9n (no file name, no
  # time in the header), and the copyright file in the machine-readable format.
  find_program(VOLMO_GZIP gzip REQUIRED)
  set(doc_dir ${PROJECT_BINARY_DIR}/doc)
  add_custom_command(OUTPUT ${doc_dir}/volmo.1.gz ${doc_dir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/volmo.1
      ${packaging_dir}/debian/changelog ${doc_dir}
    COMMAND ${VOLMO_GZIP} -9nf ${doc_dir}/volmo.1 ${doc_dir}/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/man/volmo.1 ${packaging_dir}/debian/changelog
    COMMENT "Compressing the manual page and the changelog"
    VERBATIM)
  add_custom_target(volmo_docs ALL DEPENDS ${doc_dir}/volmo.1.gz ${doc_dir}/changelog.gz)

  # The copyright file is the Debian source package's (packaging/debian/copyright), whose
  # licence text must be LICENSE's. A static executable holds code of the C and C++ runtime
  # libraries too: their stanzas follow, with the Debian source packages it was built using.
  set(debian_copyright ${packaging_dir}/debian/copyright)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
    ${debian_copyright} ${packaging_dir}/deb/static-copyright.in
    ${packaging_dir}/licenses/GCC-exception-3.1.txt)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  file(READ ${debian_copyright} copyright)
  if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
    message(FATAL_ERROR "LICENSE has no copyright line followed by the licence text")
  endif()
  set(holders "\nCopyright: ${CMAKE_MATCH_1}\n")
  volmo_as_field_body("${CMAKE_MATCH_2}" license_body)
  string(FIND "${copyright}" "${holders}" holders_at)
  string(FIND "${copyright}" "\nLicense: Expat\n${license_body}\n" text_at)
  if(holders_at EQUAL -1 OR text_at EQUAL -1)
    message(FATAL_ERROR "packaging/debian/copyright does not give LICENSE's holders and text")
  endif()
  if(VOLMO_STATIC)
    include(${packaging_dir}/deb/built_using.cmake)
    volmo_built_using(VOLMO_BUILT_USING)
    file(READ ${packaging_dir}/licenses/GCC-exception-3.1.txt exception)
    volmo_as_field_body("${exception}" VOLMO_GCC_EXCEPTION)
    configure_file(${packaging_dir}/deb/static-copyright.in ${doc_dir}/static-copyright @ONLY)
    file(READ ${doc_dir}/static-copyright static_copyright)
    string(APPEND copyright "${static_copyright}")
  endif()
  file(WRITE ${doc_dir}/copyright.new "${copyright}")
  configure_file(${doc_dir}/copyright.new ${doc_dir}/copyright COPYONLY)

  install(TARGETS volmo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${doc_dir}/volmo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Where each shell looks for the completions that packages bring.
  install(FILES ${packaging_dir}/completions/volmo.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME volmo)
  install(FILES ${packaging_dir}/completions/_volmo
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
  install(FILES ${packaging_dir}/completions/volmo.fish
    DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
endif()

set(CPACK_PACKAGE_NAME volmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${VOLMO_MAKER}")
set(CPACK_PACKAGE_CONTACT "${VOLMO_MAKER} <volmo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list the running processes and terminate one by id or name")
# The long description of the .deb and the RPM: the Debian source package's.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packaging_dir}/debian/control)
file(READ ${packaging_dir}/debian/control control)
if(NOT control MATCHES "\nDescription: [^\n]*\n(( [^\n]*\n)+)")
  message(FATAL_ERROR "packaging/debian/control has no long description")
endif()
string(REGEX REPLACE "(^|\n) " "\\1" VOLMO_PACKAGE_DESCRIPTION "${CMAKE_MATCH_1}")
string(STRIP "${VOLMO_PACKAGE_DESCRIPTION}" VOLMO_PACKAGE_DESCRIPTION)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
# Read by cpack_project.cmake when cpack runs.
set(CPACK_PROJECT_CONFIG_FILE ${packaging_dir}/cpack_project.cmake)
set(CPACK_VOLMO_SOURCE_DIR ${PROJECT_SOURCE_DIR})
if(WIN32)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  # CPack's own zip records each file's owner and its access and change times, which no build
  # can repeat; on a Unix host Info-ZIP packs the staged files without them (zip_package.cmake),
  # and where wixl and msibuild are at hand the same staged files make the MSI
  # (windows/windows_packages.cmake).
  find_program(VOLMO_ZIP zip)
  if(CMAKE_HOST_UNIX AND VOLMO_ZIP)
    set(CPACK_GENERATOR External)
    set(CPACK_EXTERNAL_ENABLE_STAGING ON)
    set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${packaging_dir}/windows/windows_packages.cmake)
    set(CPACK_VOLMO_ZIP ${VOLMO_ZIP})
    find_program(VOLMO_WIXL wixl)
    find_program(VOLMO_MSIBUILD msibuild)
    if(VOLMO_WIXL AND VOLMO_MSIBUILD)
      set(CPACK_VOLMO_MSI ON)
    endif()
  else()
    set(CPACK_GENERATOR ZIP)
  endif()
else()
  set(CPACK_GENERATOR DEB)
  # The RPM too, where rpmbuild is at hand (Debian: rpm).
  find_program(VOLMO_RPMBUILD rpmbuild)
  if(VOLMO_RPMBUILD)
    list(APPEND CPACK_GENERATOR RPM)
    include(${packaging_dir}/rpm/rpm.cmake)
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${VOLMO_PACKAGE_DESCRIPTION}")
  # dpkg names the machine that builds; a cross build names the one it builds for.
  if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  endif()
  # A static executable depends on no shared library: computed dependencies would be empty.
  if(VOLMO_STATIC)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
    # It declares the source packages whose code it holds (Built-Using). CPack writes no such
    # field, but writes each field on a line of its own: this one follows the Source field.
    if(VOLMO_BUILT_USING)
      set(CPACK_DEBIAN_PACKAGE_SOURCE "volmo\nBuilt-Using: ${VOLMO_BUILT_USING}")
    endif()
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  # The lintian override belongs to the package alone, not to a cmake --install.
  set(CPACK_INSTALL_SCRIPTS ${packaging_dir}/deb/install_overrides.cmake)
endif()
include(CPack)
