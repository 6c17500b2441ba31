# Locates the VST3 interface headers and the SDK's interface-id sources: an explicit path first, then the
# copy that Debian's juce-modules-source package carries. Defines the object library vst3::interfaces, which
# compiles the interface ids once, and sets R318_VST3_SDK_DIR; without an SDK it warns and defines nothing.
set(R318_VST3_SDK_DIR "" CACHE PATH "Directory that contains pluginterfaces/ and public.sdk/ (overrides the search)")

if(NOT R318_VST3_SDK_DIR)
  find_path(_vst3_dir pluginterfaces/vst/ivstcomponent.h
    PATHS /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK
    NO_CACHE NO_DEFAULT_PATH)
  if(_vst3_dir)
    set(R318_VST3_SDK_DIR ${_vst3_dir} CACHE PATH "" FORCE)
  endif()
endif()
if(NOT R318_VST3_SDK_DIR OR NOT EXISTS ${R318_VST3_SDK_DIR}/pluginterfaces/vst/ivstcomponent.h)
  message(WARNING "VST3 SDK not found: the module is built without its VST3 face. Install juce-modules-source "
                  "(apt-get install juce-modules-source) or set R318_VST3_SDK_DIR")
  return()
endif()
message(STATUS "VST3 SDK: ${R318_VST3_SDK_DIR}")

# The interface ids of the base and VST interfaces, compiled into whatever links this library.
add_library(vst3_interfaces OBJECT
  ${R318_VST3_SDK_DIR}/pluginterfaces/base/funknown.cpp
  ${R318_VST3_SDK_DIR}/pluginterfaces/base/coreiids.cpp
  ${R318_VST3_SDK_DIR}/public.sdk/source/vst/vstinitiids.cpp)
target_include_directories(vst3_interfaces SYSTEM PUBLIC ${R318_VST3_SDK_DIR})
target_compile_options(vst3_interfaces PRIVATE -w)
add_library(vst3::interfaces ALIAS vst3_interfaces)
