#include "amp/Core.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "amp/Devices.h"
#include "amp/ProductShapes.h"

namespace r318 {

Core::Core(Core const& o) { *this = o; }

Core& Core::operator=(Core const& o) {
  if (this == &o) return *this;
  rate = o.rate;
  parts = o.parts;
  setting = o.setting;
  net = o.net;
  runner = o.runner;
  built = o.built;
  drainRef = o.drainRef;
  tank = o.tank;
  compiler = o.compiler;
  stageCompiler = o.stageCompiler;
  engine = o.engine;
  repointDevices();
  return *this;
}

void Core::repointDevices() noexcept {
  built.repoint(built.devs);
  built.repoint(runner.devs);
}

void Core::init(double rate_, Parts const& parts_, Setting const& setting_, dk::Engine engine_) {
  rate = rate_;
  parts = parts_;
  engine = engine_;
  runner = dk::Runner{};
  stageCompiler.kernels = productKernels();  // products and routes unrolled, where their shapes still fit
  apply(setting_);
  designTank();
  presetOperatingPoint();
  tank.tankOut = 0;
  tank.backEmf = 0;
}

namespace {

// A rebuilt netlist keeps the averaged devices' history, so that a knob or switch does not break their mean.
void carryAverages(std::vector<dk::Dev> const& from, std::vector<dk::Dev>& to) noexcept {
  if (from.size() != to.size()) return;
  for (std::size_t k = 0; k < to.size(); ++k)
    if (to[k].averaged && from[k].averaged && from[k].kind == to[k].kind) to[k].previous = from[k].previous;
}

}  // namespace

void Core::apply(Setting const& s) {
  setting = s;
  // An engine switched since the last build takes its tank arithmetic along (with the tank's state cleared).
  if (tank.fast != (engine == dk::Engine::fast)) designTank();
  tank.nonlinear = !s.tankLinear;
  if (tank.nonlinear) tank.setStrength(s.tankDrive);

  built = Built{};
  buildInto(built, parts, setting);
  net = built.net;
  carryAverages(runner.devs, built.devs);
  runner.devs = built.devs;
  runner.antiderivative = devAntiderivative;
  runner.groupOf = built.groups;
  runner.fn = engine == dk::Engine::fast ? devFnFast : devFn;
  runner.useEngine(engine, devQuiet);
  runner.set(engine == dk::Engine::fast ? stageCompiler.compile(net, built.stages, rate, built.knobRes)
                                        : compiler.compile(net, rate));
  runner.settings.maxStep = MAX_NEWTON_STEP;
  repointDevices();
}

namespace {

bool sameSwitches(Setting const& a, Setting const& b) {
  return a.fatA == b.fatA && a.brightA == b.brightA && a.fatB == b.fatB && a.brightB == b.brightB &&
         a.channelB == b.channelB && a.inputLow == b.inputLow && a.taper == b.taper && a.tankLinear == b.tankLinear;
}

}  // namespace

void Core::glide(Setting const& s) {
  if (engine != dk::Engine::fast || !sameSwitches(s, setting)) {
    apply(s);
    return;
  }
  double ohms[KNOB_RESISTORS];
  knobResistances(parts, s, ohms);
  if (!stageCompiler.retune(runner.sys, ohms)) return;  // values the circuit cannot take: the knobs stay
  for (int k = 0; k < KNOB_RESISTORS; ++k) net.res[static_cast<std::size_t>(built.knobRes[k])].v = ohms[k];
  if (tank.nonlinear && s.tankDrive != setting.tankDrive) tank.setStrength(s.tankDrive);
  setting = s;
}

bool Core::restoreState(Core const& from) noexcept {
  dk::Runner& r = runner;
  dk::Runner const& f = from.runner;
  if (!r.state.sameShape(f.state) || r.devs.size() != f.devs.size() || rate != from.rate ||
      tank.fast != from.tank.fast || tank.springs.size() != from.tank.springs.size())
    return false;
  r.restoreSettled(f);  // every device evaluated on the next sample
  for (std::size_t k = 0; k < r.devs.size(); ++k) {
    r.devs[k].integral = f.devs[k].integral;
    r.devs[k].vLast = f.devs[k].vLast;
    r.devs[k].clip = f.devs[k].clip;
    r.devs[k].previous = f.devs[k].previous;
  }
  tank = from.tank;
  tank.nonlinear = !setting.tankLinear;
  if (tank.nonlinear) tank.setStrength(setting.tankDrive);
  drainRef = from.drainRef;
  return true;
}

void Core::designTank() {
  // The reference engine keeps the tank's every-sample cascade, so that benchmarks compare against it.
  tank.design(rate, TankParams::fromSlots(&parts.p[P_TANK_FIRST]), engine == dk::Engine::fast);
  if (tank.nonlinear) tank.setStrength(setting.tankDrive);
}

// Self-bias of the JFET stage without channel-length modulation: Id = IDSS · (1 + Id · Rs / Vto)², by 50
// Newton steps from 1 mA; then every capacitor charged and every port at the voltages of that point.
void Core::presetOperatingPoint() {
  double const idss = parts[P_JFET_IDSS], vto = parts[P_JFET_VTO], rs = parts[48];
  double const supply = parts[P_SUPPLY];
  double id = 0.001;
  for (int k = 0; k < 50; ++k) {
    double u = std::max(0.0, 1 + id * rs / vto);
    id -= (id - idss * u * u) / (1 - 2 * idss * u * rs / vto);
  }
  double const vS = id * rs;
  double const vD = supply - (parts[47] + parts[45]) * id;
  double const vDD = supply - parts[45] * id;
  drainRef = vD;

  std::vector<double> node(static_cast<std::size_t>(net.count) + 1, 0.0);
  auto set = [&](char const* name, double volts) {
    auto it = net.names.find(name);
    if (it != net.names.end()) node[static_cast<std::size_t>(it->second)] = volts;
  };
  set("S", vS);
  set("D", vD);
  set("vdd", vDD);
  set("Mt", vD);
  auto across = [&](std::int32_t a, std::int32_t b) {
    return node[static_cast<std::size_t>(a)] - node[static_cast<std::size_t>(b)];
  };

  // A charged capacitor carries no current: i = gc · v + x = 0.
  std::size_t const caps = std::min(net.caps.size(), runner.sys.gc.size());
  dk::RunnerState& state = runner.state;
  for (std::size_t k = 0; k < caps && k < state.x.size(); ++k)
    state.x[k] = -runner.sys.gc[k] * across(net.caps[k].a, net.caps[k].b);
  for (std::size_t q = 0; q < net.ports.size() && q < state.v.size(); ++q)
    state.v[q] = across(net.ports[q].a, net.ports[q].b);
  state.vPrev = state.v;
}

void Core::settle(double seconds, std::atomic<bool> const* abort) {
  double const samples = seconds * rate;  // NaN and negative durations run no loop sample
  std::int64_t const n = samples >= 1 ? static_cast<std::int64_t>(std::min(samples, 1e18)) : 0;
  double out[CIRCUIT_OUTPUTS];
  for (std::int64_t k = 0; k < n; ++k) {
    if (abort && k % ABORT_CHECK_EVERY == 0 && abort->load()) return;
    step(0.0, out);
  }
  step(0.0, out);
  drainRef = out[OUT_DRAIN];
}

void Core::step(double x, double* out) noexcept {
  double const in[4] = {x, parts[P_SUPPLY], tank.tankOut, tank.backEmf};
  runner.step(in, out);
  tank.update(out[OUT_DRIVE_COIL] / parts[P_DRIVE_COIL_R]);
}

}  // namespace r318
