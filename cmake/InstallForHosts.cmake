# Installs a module where hosts look for it: under the user's folder USER_DIR when the install prefix is the
# home folder (`cmake --install build --prefix ~`), under SYSTEM_DIR of the prefix otherwise. Decided at install
# time, so any prefix given then works. SUBDIR places the file inside a bundle, RENAME gives it the bundle's name,
# PROGRAM keeps the file executable (a module need not be).
function(r318_install_for_hosts target)
  cmake_parse_arguments(ARG "PROGRAM" "USER_DIR;SYSTEM_DIR;SUBDIR;RENAME" "" ${ARGN})
  set(_subdir "")
  if(ARG_SUBDIR)
    set(_subdir "/${ARG_SUBDIR}")
  endif()
  set(_permissions "")
  if(ARG_PROGRAM)
    set(_permissions "USE_SOURCE_PERMISSIONS")
  endif()
  set(_rename "")
  if(ARG_RENAME)
    set(_rename "RENAME ${ARG_RENAME}")
  endif()
  install(CODE "
    file(REAL_PATH \"\${CMAKE_INSTALL_PREFIX}\" _prefix)
    file(REAL_PATH \"\$ENV{HOME}\" _home)
    if(_prefix STREQUAL _home)
      set(_dest \"\${CMAKE_INSTALL_PREFIX}/${ARG_USER_DIR}\")
    else()
      set(_dest \"\${CMAKE_INSTALL_PREFIX}/${ARG_SYSTEM_DIR}\")
    endif()
    file(INSTALL \"$<TARGET_FILE:${target}>\" DESTINATION \"\${_dest}${_subdir}\" ${_rename} ${_permissions})
  ")
endfunction()
