// The editor's 33 ms host timer: copies what the audio side publishes into the editor, then lets the editor
// handle its window events and repaint. It never waits for the editor lock.
#include <cmath>
#include <exception>

#include "gui/Editor.h"
#include "gui/Gui.h"
#include "gui/PluginLink.h"
#include "gui/Status.h"
#include "gui/Xsafe.h"
#include "plugin/Plugin.h"

namespace r318gui {

using r318::Plugin;

namespace {

// [main-thread]
void on_timer(const clap_plugin_t* plugin, clap_id) {
    Plugin& p = *Plugin::from(plugin);
    xsafe::Guard guard;
    std::unique_lock<std::recursive_mutex> outer(p.editorMutex, std::try_to_lock);
    if (!outer.owns_lock() || !p.gui) return;
    try {
        {
            std::unique_lock<std::recursive_mutex> inner(p.editorMutex, std::try_to_lock);
            if (inner.owns_lock()) takeOverState(p, *p.gui);
        }
        p.gui->pump();
    } catch (...) {
        // A failed tick is dropped; the next one starts afresh.
    }
}

}  // namespace

void takeOverState(Plugin& p, Gui& gui) {
    const double peak = p.inputPeak.load();
    gui.peakDb = peak > 0 ? 20 * std::log10(peak) : -999;
    if (p.plotReady.exchange(false)) {
        // A new plot core: the next frame recomputes the curves. Nothing else in the frame may have changed,
        // so the remembered signature is dropped too, or that frame would wait for the next mouse move.
        gui.plotKey.clear();
        gui.lastSignature.clear();
    }

    const int factor = p.activeOversampling.load();
    refreshStatus(formatStatus(p.cpuLoad.load(), factor, p.sampleRate, p.idle.load()), p.statusText, p.statusTail,
                  p.statusTicks);
    gui.processing = p.active.load() && !p.idle.load();
    gui.osShown = factor == 1 ? 0 : factor == 2 ? 1 : 2;
    double meters[6];
    for (int i = 0; i < 6; ++i) meters[i] = p.meters[i].load();
    decayDrive(gui.drive, meters);
}

const clap_plugin_timer_support_t EXT_TIMER = {on_timer};

}  // namespace r318gui
