# Run by CPack after it has staged the RPM's files and before rpmbuild packs them
# (CPACK_PRE_BUILD_SCRIPTS): the files that the install rules put in Debian's places go where
# Fedora and its kin look for them. zsh reads packages' completions from site-functions; the
# licence is LICENSE itself, in the licences' directory, and the Debian copyright file stays out.
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${usr}/share/zsh/site-functions")
file(RENAME "${usr}/share/zsh/vendor-completions/_volmo" "${usr}/share/zsh/site-functions/_volmo")
file(REMOVE_RECURSE "${usr}/share/zsh/vendor-completions" "${usr}/share/doc/volmo/copyright")
# file(COPY), not file(INSTALL), which would put it under DESTDIR, still set by the staging.
file(COPY "${CPACK_VOLMO_SOURCE_DIR}/LICENSE" DESTINATION "${usr}/share/licenses/volmo"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
