# The RPM package, included by packaging.cmake on Linux: the same files as the .deb, in the places
# that Fedora and its kin use (stage.cmake moves them there while CPack stages the
# package), named volmo-VERSION-RELEASE.ARCH.rpm. Every time in it is SOURCE_DATE_EPOCH and its
# build host is fixed, so two builds of one commit give the same bytes.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
# The licences of everything in the executable, as an SPDX expression: a static one holds the
# GNU C Library and GCC's runtime libraries too (see packaging/deb/static-copyright.in).
if(VOLMO_STATIC)
  set(CPACK_RPM_PACKAGE_LICENSE
    "MIT AND LGPL-2.1-or-later AND GPL-3.0-or-later WITH GCC-exception-3.1")
else()
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
endif()
set(CPACK_RPM_PACKAGE_URL "https://example.org/volmo")
set(CPACK_PACKAGE_RELOCATABLE OFF)
# No group: Fedora dropped the tag, openSUSE's groups are others. CPack always writes one, so it
# writes the value that rpm records for a package without the tag.
set(CPACK_RPM_PACKAGE_GROUP Unspecified)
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
# The package owns every directory it makes that no package it requires owns (it requires none):
# its doc and licence directories and the completion directories, which are the shells' but
# may be absent; so rpm -e leaves nothing behind. The directories of the filesystem package
# (/usr/share/man/man1, /usr/share/licenses, ...) stay the system's.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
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

# The %changelog section: volmo.spec's, the RPM changelog of both kinds of RPM.
set(rpm_spec ${PROJECT_SOURCE_DIR}/packaging/rpm/volmo.spec)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${rpm_spec})
file(READ ${rpm_spec} spec)
if(NOT spec MATCHES "\n%changelog\n(\\*.*)$")
  message(FATAL_ERROR "packaging/rpm/volmo.spec has no %changelog entry")
endif()
file(WRITE ${CPACK_RPM_CHANGELOG_FILE} "${CMAKE_MATCH_1}")
