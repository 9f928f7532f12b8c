# Run by cpack once it has installed what a package holds into its staging folder, before it
# packs it: every folder there gets mode 0755, whatever the umask of the build made of it, so
# that the archives are the same under any umask. Files and programs already have the 0644
# and 0755 that install() gives them.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
