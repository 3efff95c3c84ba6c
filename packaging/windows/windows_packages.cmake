# CPack's External generator runs this on the staged Windows files
# (CPACK_EXTERNAL_PACKAGE_SCRIPT): it signs volmo.exe when the environment names a certificate
# (sign.cmake), packs the zip (zip_package.cmake), and, where wixl and msibuild are at hand,
# builds the MSI from the very same staged files (msi_package.cmake), signed like the
# executable. A file installed for Windows thus goes into both packages.
include(${CPACK_VOLMO_SOURCE_DIR}/packaging/windows/sign.cmake)
volmo_sign_wanted(sign)
if(sign)
  volmo_sign("${CPACK_TEMPORARY_DIRECTORY}/volmo.exe")
endif()

include(${CPACK_VOLMO_SOURCE_DIR}/packaging/zip_package.cmake)

if(CPACK_VOLMO_MSI)
  include(${CPACK_VOLMO_SOURCE_DIR}/packaging/windows/msi_package.cmake)
  set(msi "${CPACK_TOPLEVEL_DIRECTORY}/volmo-${CPACK_PACKAGE_VERSION}-win64.msi")
  volmo_msi("${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_PACKAGE_VERSION}" "${msi}")
  if(sign)
    volmo_sign("${msi}")
  endif()
  list(APPEND CPACK_EXTERNAL_BUILT_PACKAGES "${msi}")
endif()
