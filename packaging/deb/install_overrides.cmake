# Run by CPack while it stages the Debian package (CPACK_INSTALL_SCRIPTS): the lintian override
# goes into the package only, where lintian reads it. The directories it makes get the modes
# of all the others, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(INSTALL ${CPACK_VOLMO_SOURCE_DIR}/packaging/deb/lintian-overrides
  DESTINATION ${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides RENAME volmo)
