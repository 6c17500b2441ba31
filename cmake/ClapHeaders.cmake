# Locates the CLAP interface headers: an explicit path first, then a system-wide install, then the copy that
# Debian's dpf-source package carries in its source tree. Defines the interface target clap::headers, which also
# carries the declarations those headers may lack: "clapcompat/ClapCompat.h", in cmake/clap beside this file.
set(R318_CLAP_INCLUDE_DIR "" CACHE PATH "Directory that contains clap/entry.h (overrides the search)")

if(R318_CLAP_INCLUDE_DIR)
  set(_clap_dir ${R318_CLAP_INCLUDE_DIR})
else()
  find_path(_clap_dir clap/entry.h
    PATHS /usr/include /usr/local/include /usr/share/dpf/distrho/src
    NO_CACHE)
endif()
if(NOT _clap_dir OR NOT EXISTS ${_clap_dir}/clap/entry.h)
  message(FATAL_ERROR "CLAP headers not found: install dpf-source (apt-get install dpf-source) "
                      "or set R318_CLAP_INCLUDE_DIR")
endif()
message(STATUS "CLAP headers: ${_clap_dir}")
add_library(clap_headers INTERFACE)
target_include_directories(clap_headers SYSTEM INTERFACE ${_clap_dir})
target_include_directories(clap_headers INTERFACE ${CMAKE_CURRENT_LIST_DIR}/clap)
add_library(clap::headers ALIAS clap_headers)
