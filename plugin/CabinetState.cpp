// The response in the saved state, as lines the state's reader of earlier versions skips (ids it does not
// know): the file's path and name, a hash of its bytes and a copy of the trimmed response (up to
// EMBEDDED_FRAMES), so that a session moved to another machine sounds the same. Loading takes the file when it
// is there unchanged, else the copy, else nothing, and the status says which.
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "amp/CabinetResponse.h"
#include "plugin/Base64.h"
#include "plugin/CLocale.h"
#include "plugin/CabinetSide.h"
#include "plugin/Plugin.h"

namespace r318 {

namespace {

constexpr long PATH_ID = 1000;
constexpr long NAME_ID = 1001;
constexpr long HASH_ID = 1002;
constexpr long FORMAT_ID = 1003;   // "rate channels frames" of the copy
constexpr long SAMPLES_ID = 1004;  // the copy: 32-bit floats, little-endian, channels interleaved, in base64
constexpr std::size_t EMBEDDED_FRAMES = 96000;  // 2 s at 48 kHz; longer responses are saved cut, with a fade

static_assert(std::endian::native == std::endian::little, "the copy is saved as the machine holds floats");

// A line ends at a line feed: those, carriage returns and the escape itself are written as %0A, %0D, %25.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '%' || c == '\n' || c == '\r') {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string embeddedSamples(const ResponseAudio& audio) {
  const int channels = audio.stereo() ? 2 : 1;
  std::vector<float> interleaved(audio.frames() * channels);
  for (std::size_t i = 0; i < audio.frames(); ++i)
    for (int c = 0; c < channels; ++c) interleaved[i * channels + c] = static_cast<float>(audio.channel[c][i]);
  return toBase64(reinterpret_cast<const unsigned char*>(interleaved.data()), interleaved.size() * sizeof(float));
}

// The copy from its lines; null when they are damaged.
std::shared_ptr<const ResponseAudio> embeddedCopy(const std::string& format, const std::string& samples) {
  double rate = 0;
  int channels = 0;
  long frames = 0;
  {
    CLocale c;
    if (std::sscanf(format.c_str(), "%lf %d %ld", &rate, &channels, &frames) != 3) return nullptr;
  }
  if (!(rate >= 1000 && rate <= 1e6) || channels < 1 || channels > 2 || frames < 1 ||
      frames > static_cast<long>(EMBEDDED_FRAMES))
    return nullptr;
  std::vector<unsigned char> bytes;
  if (!fromBase64(samples, bytes) || bytes.size() != sizeof(float) * channels * frames) return nullptr;
  auto audio = std::make_shared<ResponseAudio>();
  audio->rate = rate;
  for (int c = 0; c < channels; ++c) audio->channel[c].resize(frames);
  for (long i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      float x;
      std::memcpy(&x, bytes.data() + sizeof(float) * (i * channels + c), sizeof x);
      if (!std::isfinite(x)) return nullptr;
      audio->channel[c][i] = x;
    }
  }
  if (!trimResponse(*audio)) return nullptr;
  return audio;
}

}  // namespace

std::string cabinetStateText(const Plugin& p) {
  if (!p.cabinet.audio) return "";
  ResponseAudio copy = *p.cabinet.audio;
  capResponse(copy, EMBEDDED_FRAMES);
  char numbers[96];
  std::string text = std::to_string(PATH_ID) + "=" + escaped(p.cabinet.path) + "\n";
  text += std::to_string(NAME_ID) + "=" + escaped(p.cabinet.name) + "\n";
  std::snprintf(numbers, sizeof numbers, "%ld=%016llx\n", HASH_ID, p.cabinet.hash);
  text += numbers;
  {
    CLocale c;
    std::snprintf(numbers, sizeof numbers, "%ld=%.17g %d %zu\n", FORMAT_ID, copy.rate, copy.stereo() ? 2 : 1,
                  copy.frames());
  }
  text += numbers;
  return text + std::to_string(SAMPLES_ID) + "=" + embeddedSamples(copy) + "\n";
}

bool CabinetStateReader::take(long id, const std::string& value) {
  switch (id) {
    case PATH_ID:
      path_ = unescaped(value);
      return true;
    case NAME_ID:
      name_ = unescaped(value);
      return true;
    case HASH_ID:
      hash_ = std::strtoull(value.c_str(), nullptr, 16);
      hashed_ = true;
      return true;
    case FORMAT_ID:
      format_ = value;
      return true;
    case SAMPLES_ID:
      samples_ = value;
      return true;
    default:
      return false;
  }
}

void CabinetStateReader::apply(Plugin& p) const {
  if (path_.empty() && samples_.empty()) {
    clearResponse(p);
    return;
  }
  p.cabinet.path = path_;
  p.cabinet.name = name_.empty() ? std::filesystem::path(path_).filename().string() : name_;
  p.cabinet.hash = hash_;
  const std::string& name = p.cabinet.name;
  unsigned long long hash = 0;
  const bool present = !path_.empty() && hashFile(path_, hash);
  if (present && hashed_ && hash == hash_) {
    auto audio = std::make_shared<ResponseAudio>();
    std::string error;
    if (readResponseFile(path_, *audio, error)) {
      std::string status = describeResponse(name, *audio);
      useResponse(p, std::move(audio), std::move(status));
      return;
    }
  }
  if (auto copy = embeddedCopy(format_, samples_)) {
    useResponse(p, copy, name + ": " + (present ? "changed since" : "not found") + "; the copy saved with it plays");
    return;
  }
  useResponse(p, nullptr, name + ": missing (" + path_ + ")");
}

}  // namespace r318
