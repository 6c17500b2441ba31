# r318_install_for_hosts(<file or folder> <user folder> <system folder>): installs into the folder where hosts
# look. Decided at install time, so `cmake --install build --prefix ~` puts it into ~/<user folder> (such as
# .clap) and any other prefix into <prefix>/<system folder> (such as lib/clap).
function(r318_install_for_hosts path user_folder system_folder)
  install(CODE "
    file(REAL_PATH \"\${CMAKE_INSTALL_PREFIX}\" _prefix)
    file(REAL_PATH \"\$ENV{HOME}\" _home)
    if(_prefix STREQUAL _home)
      set(_dest \"\${CMAKE_INSTALL_PREFIX}/${user_folder}\")
    else()
      set(_dest \"\${CMAKE_INSTALL_PREFIX}/${system_folder}\")
    endif()
    file(INSTALL \"${path}\" DESTINATION \"\${_dest}\")
  ")
endfunction()
