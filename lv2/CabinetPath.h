#pragma once
// The cabinet response as a property hosts can write: a patch:Set of it arrives on the atom input beside the
// transport, and its path goes over to the main-thread side, which loads the file through the plug-in's own
// extension. The audio thread only copies the path; a newer one replaces one not yet taken.
#include <lv2/atom/atom.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "clapcompat/CabinetResponse.h"
#include "lv2/AtomObjects.h"

namespace r318lv2 {

class CabinetPath {
 public:
  static constexpr uint32_t MAX_PATH = 4096;  // with its terminating zero; longer paths are ignored

  // Looks up the URIs it reads and the plug-in's extension; without either it never loads. A file that does not
  // load is reported on the host's `log`, when it gives one. [instantiate]
  void prepare(LV2_URID_Map* map, const clap_plugin_t* plugin, const LV2_Log_Log* log) noexcept;
  LV2_URID key() const noexcept { return key_; }
  LV2_URID pathType() const noexcept { return pathType_; }

  // Takes the last patch:Set of the property in `events`; true when a path waits for the main thread.
  // [audio-thread]
  bool read(const LV2_Atom_Sequence* events) noexcept;
  // Loads the path that waits, if any; why it does not load goes to the host's log. [main-thread]
  void apply();
  // Loads `path` now; false with the reason on the plug-in's status line. [main-thread]
  bool load(const char* path);
  // The loaded file's path, "" when none; the plug-in's one line on what plays or why nothing does. [main-thread]
  std::string path() const;
  std::string status() const;

  // The path in a state, beside the plug-in's own bytes, which carry it with the file's hash and a copy: hosts
  // find the property there, abstract when they map paths. Nothing is stored when no file is loaded.
  // [main-thread]
  LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle, const LV2_Feature* const* features);
  // Loads the file a state names, for a state without the plug-in's own bytes; false when it names none.
  // [main-thread]
  bool restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, const LV2_Feature* const* features);

 private:
  void take(const LV2_Atom_Object* set) noexcept;
  bool publish() noexcept;
  std::string text(uint32_t(CLAP_ABI* read)(const clap_plugin_t*, char*, uint32_t)) const;

  enum Slot : uint8_t { EMPTY, WRITING, FULL, READING };

  const clap_plugin_t* plugin_ = nullptr;
  const r318_plugin_cabinet_response_t* ext_ = nullptr;
  const LV2_Log_Log* log_ = nullptr;
  LV2_URID warning_ = 0;
  AtomTypes types_;
  LV2_URID setClass_ = 0, propertyKey_ = 0, valueKey_ = 0, key_ = 0, pathType_ = 0, stringType_ = 0, uridType_ = 0;

  alignas(8) uint8_t objectCopy_[MAX_PATH + 128] = {};  // audio thread: the message being read, aligned
  char staged_[MAX_PATH] = {};                          // audio thread: the newest path, until it is handed over
  bool unsent_ = false;                                 // audio thread: staged_ still waits to be handed over
  char handed_[MAX_PATH] = {};                          // owned by whichever side holds the slot
  std::atomic<uint8_t> slot_{EMPTY};
};

}  // namespace r318lv2
