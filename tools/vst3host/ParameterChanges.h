#pragma once
// A host's parameter changes for one process call, as VST3 passes them: one queue of (sample offset, normalized
// value) points per parameter. Objects of the caller's stack for the length of the call, so they keep no
// reference counts. Header-only: the tests' own VST3 host parts use it too.
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace vst3host {

template <class First, class... Rest>
struct OnStack : First, Rest... {
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
    using Steinberg::FUnknownPrivate::iidEqual;
    *obj = nullptr;
    if (iidEqual(iid, Steinberg::FUnknown::iid) || iidEqual(iid, First::iid)) *obj = static_cast<First*>(this);
    ((iidEqual(iid, Rest::iid) ? * obj = static_cast<Rest*>(this) : nullptr), ...);
    return *obj ? Steinberg::kResultOk : Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

struct ValueQueue : OnStack<Steinberg::Vst::IParamValueQueue> {
  using int32 = Steinberg::int32;
  Steinberg::Vst::ParamID id = 0;
  std::vector<std::pair<int32, double>> points;
  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
  int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
  Steinberg::tresult PLUGIN_API getPoint(int32 i, int32& offset, Steinberg::Vst::ParamValue& value) override {
    if (i < 0 || i >= getPointCount()) return Steinberg::kResultFalse;
    offset = points[i].first;
    value = points[i].second;
    return Steinberg::kResultOk;
  }
  Steinberg::tresult PLUGIN_API addPoint(int32 offset, Steinberg::Vst::ParamValue value, int32& index) override {
    index = getPointCount();
    points.emplace_back(offset, value);
    return Steinberg::kResultOk;
  }
};

struct ParamChanges : OnStack<Steinberg::Vst::IParameterChanges> {
  using int32 = Steinberg::int32;
  std::vector<ValueQueue> queues;
  // Adds a point to the queue of `id`, a new queue for a new id.
  ParamChanges& add(Steinberg::Vst::ParamID id, int32 offset, double normalized) {
    queue(id).points.emplace_back(offset, normalized);
    return *this;
  }
  int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 i) override {
    return i >= 0 && i < getParameterCount() ? &queues[i] : nullptr;
  }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                int32& index) override {
    ValueQueue& q = queue(id);
    index = static_cast<int32>(&q - queues.data());
    return &q;
  }

 private:
  ValueQueue& queue(Steinberg::Vst::ParamID id) {
    auto q = std::find_if(queues.begin(), queues.end(), [id](const ValueQueue& x) { return x.id == id; });
    if (q != queues.end()) return *q;
    queues.emplace_back();
    queues.back().id = id;
    return queues.back();
  }
};

}  // namespace vst3host
