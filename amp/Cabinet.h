#pragma once
// The cabinet stage behind the amplifiers, at the host rate: a loaded response's convolvers, or nothing (the
// amplifier's own loudspeaker model or its bare terminals, which the amplifier plays itself). A new response,
// or the response switched on or off, cross-fades from the old sound to the new over CABINET_FADE; the response's
// level trim glides. Cabinets are built away from the audio thread (buildCabinet) and handed over as pointers;
// one no longer heard is handed back (takeRetired) to be freed away from the audio thread.
// Everything but buildCabinet and release is for the audio thread (channel c's run() also for a thread-pool task
// of that channel): allocation-, lock- and exception-free.
#include <memory>

#include "amp/CabinetResponse.h"
#include "amp/Convolver.h"

namespace r318 {

// A response's convolvers for one bus: left and right on a stereo bus, the mid on a mono one (channel 0). A
// cabinet without convolvers stands for "no response".
struct Cabinet {
  std::unique_ptr<Convolver> channel[2];
  int length = 0;           // taps, the longest channel's
  Cabinet* next = nullptr;  // link for whoever frees retired cabinets
  bool empty() const noexcept { return !channel[0]; }
};

// [any non-audio thread] Allocates; an empty cabinet for an empty response.
std::unique_ptr<Cabinet> buildCabinet(PreparedResponse const& response, bool stereoBus);

class CabinetStage {
 public:
  static constexpr double FADE = 0.025;       // s, the cross-fade at a change of response or on/off
  static constexpr double TRIM_GLIDE = 0.02;  // s, time constant of the level trim
  static constexpr double TRIM_LIMIT = 24.0;  // dB either way

  CabinetStage() = default;
  CabinetStage(CabinetStage const&) = delete;
  CabinetStage& operator=(CabinetStage const&) = delete;
  ~CabinetStage() { release(); }

  // [main-thread & !active] Frees every cabinet it holds.
  void prepare(double rate) noexcept;
  void release() noexcept;
  // [main-thread & !active] A cabinet heard from the start, without a fade; owned from here on.
  void install(Cabinet* cabinet) noexcept;

  // Whether the response plays and its trim (dB); a change of on/off waits for a running fade to end.
  void setControls(bool on, double trimDb) noexcept;
  // Takes over `cabinet` (owned from here on, not null) when no fade runs and the last retired one was taken, and
  // fades to it; false: offer it again later.
  bool offer(Cabinet* cabinet) noexcept;
  // At a block's start: ends a finished fade and starts a waiting on/off change. True when the response started
  // or stopped being the sound aimed at, so the amplifier's own loudspeaker must follow.
  bool beginBlock() noexcept;
  // A cabinet no longer heard, handed over to be freed away from the audio thread, or null.
  Cabinet* takeRetired() noexcept;
  // Forgets every past input and ends any fade: the sound aimed at plays from here on.
  void clear() noexcept;

  // Whether the loaded response is the sound aimed at: then the amplifier plays its bare terminals.
  bool responsePlays() const noexcept { return to_ != nullptr; }
  // Samples the output may ring on after the input to the stage ends.
  int tail() const noexcept;

  // Channel c's n samples in place. [audio-thread, or a pool task for channel c]
  void run(int c, float* buf, int n) noexcept;

 private:
  static constexpr int CHUNK = 256;
  struct Channel {
    int fadePosition = 0;
    double gain = -1.0;  // negative: starts at the target
    float scratch[CHUNK];
  };

  Cabinet* wanted() const noexcept;
  Convolver* convolver(Cabinet* cabinet, int c) const noexcept;
  void startFade(Cabinet* to) noexcept;
  void glide(Channel& ch, float* wet, int n) noexcept;
  void runFading(int c, float* buf, int n) noexcept;

  double rate_ = 48000.0;
  int fadeLength_ = 1200;
  bool on_ = true;
  double trimGain_ = 1.0;
  double glideStep_ = 0.0;
  Cabinet* loaded_ = nullptr;    // the response loaded last, heard or not
  Cabinet* from_ = nullptr;      // the sound fading out (null: no response), while a fade runs
  Cabinet* to_ = nullptr;        // the sound aimed at (null: no response)
  Cabinet* retiring_ = nullptr;  // a replaced response, retired once its fade has ended
  Cabinet* retired_ = nullptr;   // handed over by takeRetired
  bool fading_ = false;
  Channel channel_[2];
};

}  // namespace r318
