# Writes the winget manifests (Volmo.Volmo.yaml, Volmo.Volmo.locale.en-US.yaml,
# Volmo.Volmo.installer.yaml) and the Scoop manifest (volmo.json) of a release, from its
# SHA256SUMS: each names its package by the download address and the SHA-256 that SHA256SUMS
# gives. The winget installer manifest lists the MSI too when the release has one, with the
# three-field version that Windows' list of installed programs shows for it.
#   cmake -DDIST=dist -DVERSION=1.0.0.2 -DURL=https://... -P store_manifests.cmake
# URL is the address of the folder that holds the release's files (release.sh:
# VOLMO_DOWNLOAD_URL).
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/msi_package.cmake)

file(STRINGS "${DIST}/SHA256SUMS" sums)
# sha256_of(FILE OUT): the SHA-256 that SHA256SUMS gives for FILE, or nothing.
function(sha256_of name out)
  set(${out} "" PARENT_SCOPE)
  foreach(line IN LISTS sums)
    if(line MATCHES "^([0-9a-f]+) [ *](.*)$" AND CMAKE_MATCH_2 STREQUAL name)
      set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

set(version ${VERSION})
set(zip volmo-${version}-win64.zip)
set(msi volmo-${version}-win64.msi)
sha256_of(${zip} zip_sha256)
sha256_of(${msi} msi_sha256)
if(NOT zip_sha256)
  message(FATAL_ERROR "SHA256SUMS names no ${zip}")
endif()
set(zip_url "${URL}/${zip}")

set(installers "")
if(msi_sha256)
  volmo_msi_guid("ProductCode ${version}" product_code)
  volmo_msi_product_version(${version} display_version)
  string(TOUPPER ${msi_sha256} sha256)
  string(APPEND installers
    "  - Architecture: x64\n"
    "    InstallerType: msi\n"
    "    Scope: machine\n"
    "    InstallerUrl: ${URL}/${msi}\n"
    "    InstallerSha256: ${sha256}\n"
    "    ProductCode: '{${product_code}}'\n"
    "    UpgradeBehavior: install\n"
    "    AppsAndFeaturesEntries:\n"
    "      - DisplayVersion: ${display_version}\n"
    "        ProductCode: '{${product_code}}'\n"
    "        UpgradeCode: '{${VOLMO_MSI_UPGRADE_CODE}}'\n")
endif()
string(TOUPPER ${zip_sha256} sha256)
string(APPEND installers
  "  - Architecture: x64\n"
  "    InstallerType: zip\n"
  "    NestedInstallerType: portable\n"
  "    NestedInstallerFiles:\n"
  "      - RelativeFilePath: volmo.exe\n"
  "        PortableCommandAlias: volmo\n"
  "    InstallerUrl: ${zip_url}\n"
  "    InstallerSha256: ${sha256}\n")

foreach(manifest Volmo.Volmo.yaml Volmo.Volmo.locale.en-US.yaml Volmo.Volmo.installer.yaml
    volmo.json)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/store/${manifest}.in ${DIST}/${manifest} @ONLY)
endforeach()
