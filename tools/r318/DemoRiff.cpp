#include "tools/r318/DemoRiff.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace r318cli {
namespace {

constexpr double BEAT = 0.5;         // seconds at 120 bpm
constexpr double PRE_ROLL = 0.1;     // seconds of silence before the first note
constexpr double STRUM_GAP = 0.012;  // seconds between strings of a strummed chord

// Chord shapes as MIDI notes from the lowest string up.
const std::initializer_list<double> E5 = {40, 47, 52}, G5 = {43, 50, 55}, A5 = {45, 52, 57}, B5 = {47, 54, 59};
const std::initializer_list<double> EM = {40, 47, 52, 55, 59, 64}, C = {48, 52, 55, 60, 64},
                                    G = {43, 47, 50, 55, 59, 67}, D = {50, 57, 62, 66};

class Score {
 public:
  // A single string; `beats` is how long the fretting hand holds it.
  void note(double beat, double beats, double midi, double velocity = 0.8, bool palmMute = false) {
    // A player's hand is never exact: a small fixed pattern of velocity differences keeps repeats alive.
    double const human = 1.0 - 0.08 * ((plucks_.size() * 7) % 5) / 4.0;
    plucks_.push_back({PRE_ROLL + beat * BEAT, beats * BEAT, midi, velocity * human, palmMute});
  }
  void mute(double beat, double midi = 40) { note(beat, 0.45, midi, 0.9, true); }
  // Strummed chord: a downstroke goes from the lowest string up, an upstroke back down.
  void chord(double beat, double beats, std::initializer_list<double> notes, double velocity = 0.8, bool down = true) {
    std::vector<double> order(notes);
    if (!down) std::reverse(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); ++i)
      note(beat + i * STRUM_GAP / BEAT, beats - i * STRUM_GAP / BEAT, order[i], velocity);
  }
  std::vector<Pluck> take() { return std::move(plucks_); }

 private:
  std::vector<Pluck> plucks_;
};

void chugBars(Score& s, double at, std::initializer_list<double> lastChord) {
  for (double b : {0.0, 0.5, 1.0, 1.5}) s.mute(at + b);
  s.chord(at + 2, 1, E5, 0.9);
  s.mute(at + 3);
  s.mute(at + 3.5);
  s.mute(at + 4);
  s.mute(at + 4.5);
  s.chord(at + 5, 0.5, G5, 0.9);
  s.chord(at + 5.5, 1.5, lastChord, 0.9);
  s.mute(at + 7);
  s.mute(at + 7.5);
}

void lick(Score& s, double at) {
  double b = at;
  for (double midi : {64, 67, 69, 71, 74, 71, 69, 67}) {
    s.note(b, 0.45, midi, 0.75);
    b += 0.5;
  }
  s.note(b, 0.9, 64, 0.8);
  s.note(b + 1, 0.9, 62, 0.7);
  s.note(b + 2, 2, 64, 0.85);
}

void strums(Score& s, double at) {
  double b = at;
  for (auto shape : {EM, C, G, D}) {
    s.chord(b, 1.5, shape, 0.8);
    s.chord(b + 1.5, 0.5, shape, 0.5, false);
    b += 2;
  }
}

void ending(Score& s, double at) {
  s.mute(at);
  s.mute(at + 0.5);
  s.mute(at + 1);
  s.chord(at + 1.5, 0.5, G5, 0.9);
  s.mute(at + 2);
  s.mute(at + 2.5);
  s.chord(at + 3, 0.5, A5, 0.9);
  s.chord(at + 3.5, 0.5, B5, 0.9);
  s.chord(at + 4, 3, EM, 0.95);  // rings until 19.6 s, released before the end of the file
}

}  // namespace

std::vector<Pluck> demoRiff() {
  Score s;
  chugBars(s, 0, A5);
  chugBars(s, 8, D);
  lick(s, 16);
  strums(s, 24);
  ending(s, 32);
  return s.take();
}

std::vector<float> demoGuitar(int rate) {
  std::vector<float> signal(static_cast<size_t>(std::llround(DEMO_SECONDS * rate)), 0.0f);
  uint32_t seed = 1;
  for (const Pluck& p : demoRiff()) addPluck(p, rate, seed++ * 2654435761u, signal);
  applyPickup(signal, rate);
  float peak = 0;
  for (float x : signal) peak = std::max(peak, std::fabs(x));
  if (peak > 0)
    for (float& x : signal) x *= DEMO_PEAK / peak;
  return signal;
}

}  // namespace r318cli
