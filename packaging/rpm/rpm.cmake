# The RPM package, included by packaging.cmake on Linux: the same files as the .deb, in the places
# that Fedora and its kin use (stage.cmake moves them there while CPack stages the
# package), named volmo-VERSION-RELEASE.ARCH.rpm. Every time in it is SOURCE_DATE_EPOCH and its
# build host is fixed, so two builds of one commit give the same bytes.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_URL "https://example.org/volmo")
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_SUMMARY "List the running processes and terminate one by id or name")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${VOLMO_PACKAGE_DESCRIPTION}")
# rpm names the machine that builds; a cross build names the one it builds for.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_RPM_PACKAGE_ARCHITECTURE aarch64)
endif()
# A static executable needs nothing, not even the dynamic loader that rpm's dependency finder
# infers from the hash table of a static PIE.
if(VOLMO_STATIC)
  set(CPACK_RPM_PACKAGE_AUTOREQ OFF)
endif()
# The standard directories belong to the system's own packages (filesystem, the shells, man):
# the package owns only its own doc and licence directories.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/bash-completion /usr/share/bash-completion/completions
  /usr/share/zsh /usr/share/zsh/site-functions
  /usr/share/fish /usr/share/fish/vendor_completions.d
  /usr/share/man /usr/share/man/man1 /usr/share/licenses)
set(CPACK_RPM_USER_FILELIST
  "%doc /usr/share/doc/volmo/changelog.gz"
  "%license /usr/share/licenses/volmo/LICENSE")
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_BINARY_DIR}/rpm-changelog)
# rpmbuild's own steps after the install: the executable is stripped already (by the strip of
# its own toolchain, where brp-strip would run the host's on an aarch64 binary), the manual page
# compressed, and no debug information package is made. Times and the build host are fixed. The
# payload is gzip's, which every rpm reads (the older ones no zstd), and which packs the same
# bytes each time.
set(CPACK_RPM_SPEC_INSTALL_POST "/bin/true")
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_PACKAGE_CONTACT}
%define __os_install_post %{nil}
%define _build_id_links none
%define _buildhost volmo.build
%define source_date_epoch_from_changelog 0
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _binary_payload w9.gzdio")

# The %changelog section: packaging/debian/changelog's entries, each as rpm writes one.
set(debian_changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${debian_changelog})
file(STRINGS ${debian_changelog} changelog_lines)
set(rpm_changelog "")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\)")
    set(entry_version "${CMAKE_MATCH_1}")
    set(body "")
  elseif(line MATCHES "^  \\* (.*)$")
    string(APPEND body "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    (.*)$")
    string(APPEND body "  ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ -- (.+>)  (.+)$")
    set(who "${CMAKE_MATCH_1}")
    execute_process(COMMAND date -u -d "${CMAKE_MATCH_2}" "+%a %b %d %Y"
      OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND rpm_changelog
      "* ${date} ${who} - ${entry_version}-${CPACK_RPM_PACKAGE_RELEASE}\n${body}\n")
  endif()
endforeach()
if(rpm_changelog STREQUAL "")
  message(FATAL_ERROR "packaging/debian/changelog has no entry")
endif()
file(WRITE ${CPACK_RPM_CHANGELOG_FILE} "${rpm_changelog}")
