# Runs at install time, after every program is in the install folder: links
# each of them into <prefix>/bin and writes the folder's manifest, the list
# of everything the install put in the folder. An update replaces the folder
# only while it holds nothing that list does not name.
set(oz_prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(oz_folder "${oz_prefix}/${OZ_INSTALL_FOLDER}")
file(GLOB oz_programs RELATIVE "${oz_folder}/bin" "${oz_folder}/bin/*")
file(MAKE_DIRECTORY "${oz_prefix}/bin")
foreach(oz_program IN LISTS oz_programs)
  file(RELATIVE_PATH oz_target "${oz_prefix}/bin" "${oz_folder}/bin/${oz_program}")
  message(STATUS "Linking: ${oz_prefix}/bin/${oz_program} -> ${oz_target}")
  file(CREATE_LINK "${oz_target}" "${oz_prefix}/bin/${oz_program}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/bin/${oz_program}")
endforeach()
file(GLOB_RECURSE oz_entries LIST_DIRECTORIES true RELATIVE "${oz_folder}" "${oz_folder}/*")
list(REMOVE_ITEM oz_entries manifest)
list(SORT oz_entries)
list(JOIN oz_entries "\n" oz_text)
message(STATUS "Writing: ${oz_folder}/manifest")
file(WRITE "${oz_folder}/manifest" "# Everything the install put in this folder.\n${oz_text}\n")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${OZ_INSTALL_FOLDER}/manifest")
