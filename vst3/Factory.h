#pragma once
// The module's VST3 factory: one audio effect class, described from the plug-in's CLAP descriptor, whose
// instances are adapters over the plug-in's CLAP entry.
#include <clap/entry.h>
#include <clap/plugin.h>
#include <pluginterfaces/base/ipluginbase.h>

namespace r318vst3 {

// The class id hosts store in their projects: never to change.
extern const Steinberg::FUID CLASS_ID;
// The sub-categories that file the plug-in among amp simulators and distortions.
extern const char SUB_CATEGORIES[];

class Factory final : public Steinberg::IPluginFactory3 {
 public:
  // `entry` must be initialised before instances are created, and stay so while they live.
  explicit Factory(const clap_plugin_entry_t& entry) : entry_(entry) {}

  // A factory lives as long as the module; counting references would change nothing.
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
  Steinberg::int32 PLUGIN_API countClasses() override;
  Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid, void** obj) override;
  Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
  Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
  Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown*) override { return Steinberg::kResultOk; }

 private:
  // The plug-in's descriptor, or null when the entry offers none.
  const clap_plugin_descriptor_t* descriptor() const;

  const clap_plugin_entry_t& entry_;
};

}  // namespace r318vst3
