#pragma once
// The plug-in's editor as a VST3 view: the plug-in's own X11 editor, created when the host asks for the view
// (hosts ask for its size before they attach it), embedded in the host's window when attached, driven by the
// host's run loop, and resizable as the editor allows. Calls into the plug-in take the adapter's lock.
#include <atomic>

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>

namespace r318vst3 {

class Adapter;

class PlugView final : public Steinberg::IPlugView {
 public:
  using tresult = Steinberg::tresult;

  // [main-thread] Creates the plug-in's editor; null when it has none or refuses X11 embedding. The view
  // holds a reference on the adapter for as long as it lives.
  static PlugView* open(Adapter& owner);
  // [main-thread] Destroys the plug-in's editor now (the adapter is terminating); later calls do nothing.
  void close();

  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return ++refs_; }
  Steinberg::uint32 PLUGIN_API release() override;

  // [main-thread]
  tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  tresult PLUGIN_API removed() override;
  tresult PLUGIN_API onWheel(float) override { return Steinberg::kResultFalse; }
  tresult PLUGIN_API onKeyDown(Steinberg::char16, Steinberg::int16, Steinberg::int16) override {
    return Steinberg::kResultFalse;
  }
  tresult PLUGIN_API onKeyUp(Steinberg::char16, Steinberg::int16, Steinberg::int16) override {
    return Steinberg::kResultFalse;
  }
  tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  tresult PLUGIN_API onFocus(Steinberg::TBool) override { return Steinberg::kResultOk; }
  tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
  tresult PLUGIN_API canResize() override;
  tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

 private:
  explicit PlugView(Adapter& owner);
  ~PlugView();

  Adapter& owner_;
  std::atomic<Steinberg::uint32> refs_{1};
  bool open_ = true;       // the plug-in's editor exists
  bool attached_ = false;  // it sits in a host window
  Steinberg::IPtr<Steinberg::IPlugFrame> frame_;
};

}  // namespace r318vst3
