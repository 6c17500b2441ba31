// The cabinet response as a property LV2 hosts write: a patch:Set on the atom input loads the file off the audio
// thread (the host's worker or our own thread), the state names the loaded file by its mapped path, and a path
// that is no response, or a message that is no path, leaves the amplifier playing as it did (the first said in the
// host's log).
#include <lv2/atom/atom.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/lv2/Lv2Instance.h"
#include "tests/plugin/ResponseFiles.h"

using namespace r318lv2test;

namespace {

LV2_URID urid(const char* uri) { return urids().map(uri); }
LV2_URID responseKey() { return urid(r318lv2::cabinetResponseUri(CLAP_ID).c_str()); }

const LV2_State_Interface& stateOf(const Lv2Instance& i) {
  return *static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(i.get(), LV2_STATE__interface));
}

// The response's path as the instance stores it in a state, "" when it stores none.
std::string storedPath(const Lv2Instance& i, const LV2_Feature* const* features = nullptr) {
  std::string path;
  auto store = [](LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) {
    if (key == responseKey() && type == urid(LV2_ATOM__Path))
      *static_cast<std::string*>(h) =
          std::string(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
    return LV2_STATE_SUCCESS;
  };
  EXPECT_EQ(stateOf(i).save(lilv_instance_get_handle(i.get()), store, &path, 0, features), LV2_STATE_SUCCESS);
  return path;
}

// A few blocks of a chord through the instance, its output.
Signal playChord(Lv2Instance& i) {
  Signal in(9600);
  for (std::size_t n = 0; n < in.size(); ++n)
    in[n] =
        static_cast<float>(0.2 * std::sin(2 * M_PI * 110.0 * n / 48000) + 0.1 * std::sin(2 * M_PI * 165.0 * n / 48000));
  return i.process({in}, 256)[0];
}

double rmsDifference(const Signal& a, const Signal& b) {
  double sum = 0.0;
  for (std::size_t n = 0; n < a.size(); ++n) sum += (a[n] - b[n]) * (a[n] - b[n]);
  return std::sqrt(sum / a.size());
}

// Runs empty blocks until the instance stores a path, or a second has gone: our own thread loads in its time.
std::string awaitPath(Lv2Instance& i) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::string path;
  while ((path = storedPath(i)).empty() && std::chrono::steady_clock::now() < until) {
    i.run(64);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return path;
}

// The host's log, as one text.
struct Log;
int logVprintf(LV2_Log_Handle h, LV2_URID, const char* format, va_list args);

// A variadic function: g++ does not turn a variadic lambda into a function pointer.
int logPrintf(LV2_Log_Handle h, LV2_URID type, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = logVprintf(h, type, format, args);
  va_end(args);
  return n;
}

struct Log {
  std::string text;
  LV2_Log_Log log{this, logPrintf, logVprintf};
  LV2_Feature feature{LV2_LOG__log, &log};
};

int logVprintf(LV2_Log_Handle h, LV2_URID, const char* format, va_list args) {
  char line[1024];
  const int n = std::vsnprintf(line, sizeof line, format, args);
  static_cast<Log*>(h)->text += line;
  return n;
}

}  // namespace

TEST(CabinetResponse, PatchSetLoadsTheFileWithOrWithoutTheHostsWorker) {
  r318test::ResponseFiles files;
  const std::string file = files.write("cab.wav", 2400, 3);
  for (bool worker : {true, false}) {
    SCOPED_TRACE(worker ? "host's worker" : "own thread");
    Lv2Instance lv2(0, {.offerWorker = worker});
    lv2.activate();
    lv2.sendPatchSet(responseKey(), urid(LV2_ATOM__Path), file);
    lv2.run(64);
    EXPECT_EQ(awaitPath(lv2), file);
    EXPECT_EQ(lv2.worked > 0, worker);
    Lv2Instance reference(0);
    reference.activate();
    reference.run(64);
    EXPECT_GT(rmsDifference(playChord(lv2), playChord(reference)), 1e-3) << "the response plays";
  }
}

TEST(CabinetResponse, WhatIsNoResponseLeavesTheAmplifierAsItWas) {
  r318test::ResponseFiles files;
  const std::string file = files.write("cab.wav", 2400, 3);
  struct Case {
    const char* what;
    std::string text;
    LV2_URID type;
    LV2_URID property;
    bool terminated;
    const char* logged;  // what the log says, "" for nothing
  };
  const std::string notSound = files.write("short.wav", 0);
  const Case cases[] = {
      {"a file that is not there", (files.dir / "none.wav").string(), urid(LV2_ATOM__Path), responseKey(), true,
       "none.wav: "},
      {"a file that is no response", notSound, urid(LV2_ATOM__Path), responseKey(), true, "short.wav: "},
      {"another property", file, urid(LV2_ATOM__Path), urid(LV2_ATOM__Path), true, ""},
      {"a value that is no path", file, urid(LV2_ATOM__Chunk), responseKey(), true, ""},
      {"a path without its end", file, urid(LV2_ATOM__Path), responseKey(), false, ""},
      {"a path longer than any", "/" + std::string(5000, 'a'), urid(LV2_ATOM__Path), responseKey(), true, ""},
  };
  Lv2Instance reference(0);
  reference.activate();
  reference.run(64);
  const Signal expected = playChord(reference);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log log;
    Lv2Instance lv2(0, {.firstFeatures = {log.feature}});
    lv2.activate();
    lv2.sendPatchSet(c.property, c.type, c.text, c.terminated);
    lv2.run(64);
    EXPECT_EQ(rmsDifference(playChord(lv2), expected), 0.0);
    EXPECT_EQ(storedPath(lv2), "");
    if (*c.logged)
      EXPECT_EQ(log.text.rfind(c.logged, 0), 0u) << log.text;
    else
      EXPECT_EQ(log.text, "");
  }
}

TEST(CabinetResponse, StateNamesTheFileByTheHostsMappedPath) {
  r318test::ResponseFiles files;
  const std::string file = files.write("cab.wav", 2400, 3);
  // A host that keeps the state's files in `dir`, naming them relative to it.
  struct PathMap {
    std::string dir;
  } map{files.dir.string() + "/"};
  LV2_State_Map_Path mapPath{&map,
                             [](LV2_State_Map_Path_Handle h, const char* path) {
                               const std::string& dir = static_cast<PathMap*>(h)->dir;
                               return strdup(std::strncmp(path, dir.c_str(), dir.size()) ? path : path + dir.size());
                             },
                             [](LV2_State_Map_Path_Handle h, const char* path) {
                               return strdup((static_cast<PathMap*>(h)->dir + path).c_str());
                             }};
  const LV2_Feature mapFeature{LV2_STATE__mapPath, &mapPath};
  const LV2_Feature* features[] = {&mapFeature, nullptr};

  Lv2Instance source(0);
  source.sendPatchSet(responseKey(), urid(LV2_ATOM__Path), file);
  source.activate();
  source.run(64);
  ASSERT_EQ(awaitPath(source), file);
  EXPECT_EQ(storedPath(source, features), "cab.wav");

  // A state of the property alone, as a host may write one itself, loads the file it names.
  Lv2Instance target(0);
  auto retrieve = [](LV2_State_Handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
    static const char NAME[] = "cab.wav";
    if (key != responseKey()) return nullptr;
    *size = sizeof NAME;
    *type = urid(LV2_ATOM__Path);
    *flags = LV2_STATE_IS_POD;
    return NAME;
  };
  ASSERT_EQ(stateOf(target).restore(lilv_instance_get_handle(target.get()), retrieve, nullptr, 0, features),
            LV2_STATE_SUCCESS);
  EXPECT_EQ(storedPath(target), file);
}
