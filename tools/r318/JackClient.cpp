#include "tools/r318/JackClient.h"

#include <jack/jack.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "tools/r318/LivePlugin.h"

namespace r318cli {
namespace {

constexpr const char* IN = "in";
constexpr const char* OUT[2] = {"out_left", "out_right"};

// libjack reports every failed connection attempt on standard error; r318 says what went wrong in one line of
// its own instead.
void quiet(const char*) {}

std::string noServerMessage() {
  const char* const server = std::getenv("JACK_DEFAULT_SERVER");
  std::string const which = server && *server ? std::string("JACK server \"") + server + "\"" : "JACK server";
  return "no " + which +
         " is running; start one (for example `jackd -d alsa -d hw:0`) or, on PipeWire, run "
         "`pw-jack r318 play`";
}

// What libjack's status says about a refused client, as a clause for the one-line error.
std::string refusalReasons(jack_status_t status) {
  constexpr std::pair<int, const char*> REASONS[] = {
      {JackVersionError, "its protocol version differs from this program's libjack"},
      {JackShmFailure, "its shared memory could not be attached"},
      {JackInitFailure, "the client could not be initialised"},
      {JackServerError, "the server reported an error"},
      {JackInvalidOption, "an option was invalid"},
      {JackNameNotUnique, "the name is taken"},
  };
  std::string reasons;
  for (auto const& [flag, text] : REASONS) {
    if (!(status & flag)) continue;
    if (!reasons.empty()) reasons += "; ";
    reasons += text;
  }
  return reasons.empty() ? "" : " (" + reasons + ")";
}

float* bufferOf(jack_port_t* port, jack_nframes_t frames) {
  return static_cast<float*>(jack_port_get_buffer(port, frames));
}

jack_latency_range_t widened(jack_latency_range_t range, uint32_t by) {
  range.min += by;
  range.max += by;
  return range;
}

}  // namespace

JackClient::JackClient(const std::string& name) {
  jack_set_error_function(quiet);
  jack_set_info_function(quiet);
  jack_status_t status{};
  client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
  if (!client_ && (status & JackServerFailed)) throw CliError(noServerMessage());
  if (!client_) throw CliError("the JACK server refused a client named \"" + name + "\"" + refusalReasons(status));
  rate_ = jack_get_sample_rate(client_);
  frames_ = jack_get_buffer_size(client_);
  // Notifications arrive on a thread of libjack's own; they only record what changed.
  jack_set_sample_rate_callback(client_, onRate, this);
  jack_set_buffer_size_callback(client_, onBlockSize, this);
  jack_set_xrun_callback(client_, onXrun, this);
  jack_on_info_shutdown(client_, onShutdown, this);
}

JackClient::~JackClient() { jack_client_close(client_); }

std::string JackClient::name() const { return jack_get_client_name(client_); }

std::string JackClient::inputName() const { return name() + ":" + IN; }

std::string JackClient::outputName(int side) const { return name() + ":" + OUT[side]; }

std::vector<std::string> JackClient::portList(unsigned long flags) const {
  std::vector<std::string> names;
  const char** found = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags);
  std::string const own = name() + ":";
  for (const char** p = found; p && *p; ++p)
    if (std::string(*p).rfind(own, 0) != 0) names.push_back(*p);
  jack_free(found);
  return names;
}

std::vector<std::string> JackClient::ports(bool playback) const {
  return portList(playback ? JackPortIsInput : JackPortIsOutput);
}

std::vector<std::string> JackClient::physicalPorts(bool playback) const {
  return portList(JackPortIsPhysical | (playback ? JackPortIsInput : JackPortIsOutput));
}

void JackClient::activate(LivePlugin& live) {
  live_ = &live;
  in_ = jack_port_register(client_, IN, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  for (int side = 0; side < 2; ++side)
    out_[side] = jack_port_register(client_, OUT[side], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  if (!in_ || !out_[0] || !out_[1]) throw CliError("the JACK server refused to register r318's ports");
  jack_set_process_callback(client_, onProcess, this);
  jack_set_latency_callback(client_, onLatency, this);
  if (jack_activate(client_) != 0) throw CliError("the JACK server refused to start r318");
}

void JackClient::connectInput(const std::string& source) {
  std::string const destination = inputName();
  int const result = jack_connect(client_, source.c_str(), destination.c_str());
  if (result != 0 && result != EEXIST)
    throw CliError("cannot connect " + source + " to " + destination + " (see `r318 play --list-ports`)");
}

void JackClient::connectOutput(int side, const std::string& destination) {
  std::string const source = outputName(side);
  int const result = jack_connect(client_, source.c_str(), destination.c_str());
  if (result != 0 && result != EEXIST)
    throw CliError("cannot connect " + source + " to " + destination + " (see `r318 play --list-ports`)");
}

void JackClient::announceLatency() { jack_recompute_total_latencies(client_); }

int JackClient::onRate(jack_nframes_t rate, void* self) noexcept {
  static_cast<JackClient*>(self)->rate_ = rate;
  return 0;
}

int JackClient::onBlockSize(jack_nframes_t frames, void* self) noexcept {
  static_cast<JackClient*>(self)->frames_ = frames;
  return 0;
}

int JackClient::onXrun(void* self) noexcept {
  ++static_cast<JackClient*>(self)->xruns_;
  return 0;
}

void JackClient::onShutdown(jack_status_t, const char*, void* self) noexcept {
  static_cast<JackClient*>(self)->gone_ = true;
}

int JackClient::onProcess(jack_nframes_t frames, void* arg) noexcept {
  auto* self = static_cast<JackClient*>(arg);
  self->live_->process(bufferOf(self->in_, frames), bufferOf(self->out_[0], frames), bufferOf(self->out_[1], frames),
                       frames);
  return 0;
}

// The output is the input delayed by the plug-in's latency: capture latency flows from the input to the
// outputs, playback latency from the outputs back to the input.
void JackClient::onLatency(jack_latency_callback_mode_t mode, void* arg) noexcept {
  auto* self = static_cast<JackClient*>(arg);
  uint32_t const latency = self->live_->latency();
  jack_latency_range_t range{};
  if (mode == JackCaptureLatency) {
    jack_port_get_latency_range(self->in_, JackCaptureLatency, &range);
    for (jack_port_t* out : self->out_) {
      jack_latency_range_t shifted = widened(range, latency);
      jack_port_set_latency_range(out, JackCaptureLatency, &shifted);
    }
    return;
  }
  jack_latency_range_t left{}, right{};
  jack_port_get_latency_range(self->out_[0], JackPlaybackLatency, &left);
  jack_port_get_latency_range(self->out_[1], JackPlaybackLatency, &right);
  range = {std::min(left.min, right.min), std::max(left.max, right.max)};
  jack_latency_range_t shifted = widened(range, latency);
  jack_port_set_latency_range(self->in_, JackPlaybackLatency, &shifted);
}

}  // namespace r318cli
