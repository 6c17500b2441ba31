// An editor bound to its instance: the callables it reads and writes through, what the timer copies into it,
// and its teardown with the instance.
#include <algorithm>
#include <cmath>

#include "amp/Setting.h"
#include "gui/Connection.h"
#include "gui/Gui.h"
#include "gui/Status.h"
#include "gui/Xsafe.h"
#include "plugin/Editor.h"
#include "plugin/Plugin.h"
#include "plugin/UserPresetFile.h"
#include "plugin/UserPresetSave.h"

namespace r318 {

r318gui::Gui* bindEditor(Plugin& p) {
  auto* gui = new r318gui::Gui;
  gui->getParam = [&p](int i) { return p.readValue(i); };
  gui->setParam = [&p](int i, double v) { p.setValue(i, v); };
  gui->readStatus = [&p] { return p.editor.statusText; };
  gui->gesture = [&p](int i, bool on) {
    p.gesture(i, on);
    int& open = p.editor.openGesture;
    if (on)
      open = i;
    else if (open == i)
      open = -1;
  };
  gui->resetPeak = [&p] { p.resetPeak(); };
  gui->listPresets = [&p] {
    std::vector<PresetChoice>& choices = p.editor.presetChoices;
    choices = presetChoices();
    r318gui::PresetList list;
    for (const PresetChoice& c : choices) {
      if (isLoaded(p.loadedPreset, c)) list.current = static_cast<int>(list.entries.size());
      list.entries.push_back({c.name, c.category});
    }
    return list;
  };
  gui->loadPreset = [&p](int index) {
    const std::vector<PresetChoice>& choices = p.editor.presetChoices;
    if (index < 0 || index >= static_cast<int>(choices.size())) return;
    const PresetChoice c = choices[index];  // a copy: the load may run host callbacks
    loadPresetAndTell(p, c.kind, c.location.empty() ? nullptr : c.location.c_str(),
                      c.key.empty() ? nullptr : c.key.c_str());
  };
  gui->readPreset = [&p] {
    double values[NUM_PARAMS];
    for (int id = 0; id < NUM_PARAMS; ++id) values[id] = p.value(id);
    return r318gui::PresetState{p.loadedPreset.name, presetChanged(p.loadedPreset, values)};
  };
  gui->savePreset = [&p]() -> std::string {
    double values[NUM_PARAMS];
    for (int id = 0; id < NUM_PARAMS; ++id) values[id] = p.value(id);
    std::string path, name, error;
    if (!saveNewUserPreset(userPresetFolder(), values, path, name, error)) return error;
    LoadedPreset& loaded = p.loadedPreset;  // the row now shows the new preset, unchanged
    loaded.kind = CLAP_PRESET_DISCOVERY_LOCATION_FILE;
    loaded.location = path;
    loaded.key.clear();
    loaded.name = name;
    std::copy(values, values + NUM_PARAMS, loaded.values);
    return {};
  };
  gui->computeCurves = [&p](std::vector<double>& now, std::vector<double>& ref) {
    p.editor.plot.curves(p.sampleRate, p.wantedOversampling(), p.target(), p.value(P_SPEAKER) > 0.5, now, ref);
  };
  return gui;
}

void takeOverState(Plugin& p, r318gui::Gui& gui) {
  const double peak = p.shared.inputPeak.load();
  gui.peakDb = peak > 0 ? 20 * std::log10(peak) : -999;
  if (p.editor.plot.takeFinished()) gui.curvesChanged();

  const int factor = p.shared.activeOversampling.load();
  EditorSide& e = p.editor;
  r318gui::refreshStatus(r318gui::formatStatus(p.shared.cpuLoad.load(), factor, p.sampleRate, p.shared.idle.load()),
                         e.statusText, e.statusTail, e.statusTicks);
  gui.processing = p.shared.active.load() && !p.shared.idle.load();
  gui.osShown = factor == 1 ? 0 : factor == 2 ? 1 : 2;
  double meters[NUM_METERS];
  for (int i = 0; i < NUM_METERS; ++i) meters[i] = p.shared.meters[i].load();
  r318gui::decayDrive(gui.drive, meters);
  gui.output.tick(p.shared.outputPeak.load());
}

void closeEditor(Plugin& p) {
  EditorSide& e = p.editor;
  e.plot.stop();
  if (e.timerId != CLAP_INVALID_ID && p.host && p.host->get_extension) {
    auto* timers = static_cast<const clap_host_timer_support_t*>(p.host->get_extension(p.host, CLAP_EXT_TIMER_SUPPORT));
    if (timers && timers->unregister_timer) timers->unregister_timer(p.host, e.timerId);
    e.timerId = CLAP_INVALID_ID;
  }
  r318gui::XErrorGuard guard;
  std::lock_guard<std::recursive_mutex> lock(e.mutex);
  delete e.gui;
  e.gui = nullptr;
  r318gui::closeDisplay(e.display);
  e.display = nullptr;
}

}  // namespace r318
