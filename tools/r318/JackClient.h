#pragma once
// r318 as a client of a JACK server (or of PipeWire's JACK layer, which speaks the same API): one input port
// and two output ports, the server's rate and block size as it reports them, xruns counted, the server's
// departure noticed, the plug-in's latency announced on the ports. The process callback hands the port
// buffers to a LivePlugin; everything else here runs on the main thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <jack/types.h>

#include "tools/r318/CliError.h"

namespace r318cli {

class LivePlugin;

class JackClient {
 public:
  // Opens a client named `name` (the server appends "-01" and so on while that name is taken). Never starts
  // a server: without one it throws a CliError that says how to start one.
  explicit JackClient(const std::string& name);
  ~JackClient();  // closes the client; the process callback has stopped when it returns
  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;

  // The name the server gave this client.
  std::string name() const;

  // Audio ports of the other clients, full names as "client:port": `playback` false gives what can feed
  // r318's input (capture ports and other clients' outputs), true what r318 can play into.
  std::vector<std::string> ports(bool playback) const;
  // The first ports of the sound card: capture ports (playback false) or playback ports (true).
  std::vector<std::string> physicalPorts(bool playback) const;

  // [main-thread & !active] Registers "in", "out_left" and "out_right" and starts calling `live`.
  void activate(LivePlugin& live);
  // Connects a port of another client to "in", or "out_left" (side 0) / "out_right" (side 1) to one.
  // Throws CliError naming the port when the server refuses.
  void connectInput(const std::string& source);
  void connectOutput(int side, const std::string& destination);
  // Full names of r318's ports: "r318:in", and "r318:out_left" (side 0) or "r318:out_right" (side 1).
  std::string inputName() const;
  std::string outputName(int side) const;
  // Tells the server that the plug-in's latency changed, after a restart.
  void announceLatency();

  // Updated by the server's notifications (any thread).
  double sampleRate() const { return rate_.load(); }
  uint32_t blockFrames() const { return frames_.load(); }
  int64_t xruns() const { return xruns_.load(); }
  bool serverGone() const { return gone_.load(); }

 private:
  static int onRate(jack_nframes_t rate, void* self) noexcept;
  static int onBlockSize(jack_nframes_t frames, void* self) noexcept;
  static int onXrun(void* self) noexcept;
  static void onShutdown(jack_status_t code, const char* reason, void* self) noexcept;
  static int onProcess(jack_nframes_t frames, void* self) noexcept;
  static void onLatency(jack_latency_callback_mode_t mode, void* self) noexcept;
  std::vector<std::string> portList(unsigned long flags) const;

  jack_client_t* client_ = nullptr;
  jack_port_t* in_ = nullptr;
  jack_port_t* out_[2] = {nullptr, nullptr};
  LivePlugin* live_ = nullptr;
  std::atomic<double> rate_{0};
  std::atomic<uint32_t> frames_{0};
  std::atomic<int64_t> xruns_{0};
  std::atomic<bool> gone_{false};
};

}  // namespace r318cli
