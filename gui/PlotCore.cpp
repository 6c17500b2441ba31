#include "gui/PlotCore.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <exception>
#include <memory>
#include <thread>

#include "amp/Amp.h"
#include "amp/Core.h"
#include "amp/Speaker.h"
#include "dk/AcResponse.h"
#include "plugin/Denormals.h"
#include "plugin/Plugin.h"

namespace r318gui {

using r318::Core;
using r318::Plugin;
using r318::Setting;

namespace {

constexpr double TWO_PI = 6.283185307179586;

struct Linearisation {
    std::vector<dk::Mat> G;
    std::vector<std::pair<std::int32_t, std::int32_t>> blocks;
};

// The devices' conductances at the operating point, copied from the solver's Jacobian rows.
Linearisation linearise(const Core& core) {
    Linearisation lin;
    const dk::Runner& runner = core.runner;
    for (const dk::Dev& dev : runner.devs) {
        dk::Mat g(dev.nPorts, dev.nPorts);
        for (int k = 0; k < dev.nPorts; ++k)
            for (int l = 0; l < dev.nPorts; ++l) g(k, l) = runner.jac[16 * static_cast<size_t>(dev.firstPort + k) + l];
        lin.G.push_back(std::move(g));
        lin.blocks.emplace_back(dev.firstPort, dev.nPorts);
    }
    return lin;
}

std::complex<double> highPass(double w, double tau) {
    const std::complex<double> jwt(0, w * tau);
    return jwt / (1.0 + jwt);
}

// The power amplifier's gain network and output coupling, which the core's netlist leaves out.
std::complex<double> powerAmpResponse(const r318::Parts& parts, double w) {
    const double r1 = parts[131], r2 = parts[132], r3 = parts[133], c = parts[134], a = parts[135];
    const double h = ((r2 + r3) * r1 + r2 * r3) * c / r2;
    const double l = a / (r1 / (r2 * r3 / (r2 + r3)) + 1);
    const std::complex<double> m =
        l * (std::complex<double>((r1 + r2) / r2, w * h)) / std::complex<double>(1, w * r3 * c);
    return m * highPass(w, parts[138] * parts[139]);
}

double magnitude(const Core& core, const Linearisation& lin, double f, bool speaker) {
    const double w = TWO_PI * f;
    const dk::Out& out = core.net.outs.at(0);
    const std::complex<double> h = dk::acResponse(core.net, lin.G, lin.blocks, f, 0, out.a, out.b);
    double m = std::abs(h) * std::abs(powerAmpResponse(core.parts, w));
    if (speaker) {
        static const g12t::Params CABINET;
        // The cabinet model includes the output capacitor into its nominal load; that part is divided out.
        m *= std::abs(g12t::acoustic(f, CABINET) / highPass(w, CABINET.cOut * CABINET.rLoad));
    }
    return m;
}

void fillCurve(Core& core, const Setting& setting, bool speaker, std::vector<double>& curve) {
    core.apply(setting);
    const Linearisation lin = linearise(core);
    const double norm = std::max(magnitude(core, lin, 1000, speaker), 1e-30);
    curve.resize(PLOT_POINTS);
    for (int i = 0; i < PLOT_POINTS; ++i)
        curve[i] = 20 * std::log10(std::max(magnitude(core, lin, plotFrequency(i), speaker) / norm, 1e-12));
}

// Takes a core the plot thread has published for the current rate.
void adoptFreshCore(Plugin& p) {
    std::lock_guard<std::mutex> lock(p.plotMutex);
    if (!p.plotCoreFresh || p.plotCoreFreshRate != p.sampleRate) return;
    delete p.plotCore;
    p.plotCore = p.plotCoreFresh;
    p.plotCoreFresh = nullptr;
    p.plotCoreRate = p.plotCoreFreshRate;
}

void plotJob(Plugin* p, double rate) {
    r318::DenormalGuard denormals;
    try {
        std::unique_ptr<r318::Amp> amp = r318::newAmp(rate, 1, &p->plotAbort);
        if (amp) {
            auto core = std::make_unique<Core>(amp->core);
            amp.reset();
            std::lock_guard<std::mutex> lock(p->plotMutex);
            delete p->plotCoreFresh;
            p->plotCoreFresh = core.release();
            p->plotCoreFreshRate = rate;
        }
    } catch (...) {
        // No core this time; the next frame that finds none starts another attempt.
    }
    p->plotBusy.exchange(false);
    p->plotReady.exchange(true);
}

}  // namespace

double plotFrequency(int i) { return 20 * std::pow(1000.0, i / static_cast<double>(PLOT_POINTS - 1)); }

Setting referenceSetting(const Plugin& p) {
    Setting s;  // continuous controls at 0.5, no reverb, no pulls, channel A
    s.reverb = 0;
    s.inputLow = p.value(r318::P_INPUT_JACK) > 0.5;
    s.taper = static_cast<std::int32_t>(std::clamp(std::lround(p.value(r318::P_TAPER)), 0L, 2L));
    s.tankLinear = false;
    s.tankDrive = 5;
    return s;
}

double coreMagnitude(const Core& core, double f, bool speaker) { return magnitude(core, linearise(core), f, speaker); }

bool startPlotJob(Plugin& p, double rate) {
    try {
        p.plotThread = std::thread(plotJob, &p, rate);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void curves(Plugin& p, std::vector<double>& now, std::vector<double>& ref) {
    if (!p.plotCore || p.plotCoreRate != p.sampleRate) {
        adoptFreshCore(p);
        if (!p.plotCore || p.plotCoreRate != p.sampleRate) {
            if (!p.plotBusy.exchange(true)) {
                if (p.plotThread.joinable()) p.plotThread.join();
                if (!startPlotJob(p, p.sampleRate)) p.plotBusy.exchange(false);
            }
            now.clear();
            ref.clear();
            return;
        }
    }
    const bool speaker = p.value(r318::P_SPEAKER) > 0.5;
    fillCurve(*p.plotCore, p.target(), speaker, now);
    fillCurve(*p.plotCore, referenceSetting(p), speaker, ref);
}

}  // namespace r318gui
