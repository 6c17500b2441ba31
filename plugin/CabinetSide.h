#pragma once
// The cabinet response an instance plays: where it came from and its copy [main-thread], and the cabinets
// built from it on their way to the audio thread and back. A builder thread prepares and builds a cabinet for
// the running rate and bus; the audio thread takes it over between blocks and hands back the one it replaced,
// which the main thread frees.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace r318 {

struct Cabinet;
struct ResponseAudio;
struct Plugin;

struct CabinetSide {
  // [main-thread]
  std::string path;                            // of the file loaded, "" when none
  std::string name;                            // the file's name, as the status shows it
  unsigned long long hash = 0;                 // of the file's bytes when it was loaded
  std::shared_ptr<const ResponseAudio> audio;  // trimmed, at the file's rate; null when none
  std::string status;                          // one line: what plays, or why nothing does
  std::thread builder;

  // Across threads.
  std::atomic<Cabinet*> pending{nullptr};  // builder -> audio thread
  std::atomic<Cabinet*> retired{nullptr};  // audio -> main thread, popped only as a whole
};

// [main-thread] Reads and plays the response in `path`; false, with the reason as the status, when it cannot.
bool loadResponse(Plugin& p, const std::string& path);
// [main-thread] Drops the response.
void clearResponse(Plugin& p);
// "name (48.0 kHz, 512 ms, mono)"
std::string describeResponse(const std::string& name, const ResponseAudio& audio);
// [main-thread] Plays `audio` (null: none), with `status` as the status line; path, name and hash are the
// caller's.
void useResponse(Plugin& p, std::shared_ptr<const ResponseAudio> audio, std::string status);
// [main-thread & !active] A cabinet for the rate and bus about to run, installed in the rig without a fade.
void installCabinet(Plugin& p);
// [main-thread] Waits for the builder, then frees every cabinet on its way in or back.
void stopCabinetBuilder(Plugin& p);
// [main-thread] Frees the cabinets the audio thread handed back.
void freeRetiredCabinets(Plugin& p);
// [audio-thread & active] Hands a built cabinet to the rig and a replaced one back.
void exchangeCabinets(Plugin& p);

// The state's lines of the response (none without one), and their reading: see CabinetState.cpp.
std::string cabinetStateText(const Plugin& p);
class CabinetStateReader {
 public:
  // Takes the line `id=value` when it is one of the response's; false otherwise.
  bool take(long id, const std::string& value);
  // [main-thread] Plays what the lines say: the file when it is there unchanged, else the copy saved with them,
  // else nothing, with the status saying so.
  void apply(Plugin& p) const;

 private:
  std::string path_, name_, format_, samples_;
  unsigned long long hash_ = 0;
  bool hashed_ = false;
};

}  // namespace r318
