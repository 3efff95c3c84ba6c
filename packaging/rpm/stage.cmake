# Run by CPack after it has staged the RPM's files and before rpmbuild packs them
# (CPACK_PRE_BUILD_SCRIPTS). The files that the install rules put in Debian's places go where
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

# Every file and directory is dated SOURCE_DATE_EPOCH: rpmbuild only clamps the times that are
# later, and a source file's may be earlier (a fresh checkout's are not, a copied tree's can be).
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${staged} COMMAND_ERROR_IS_FATAL ANY)
