#include "vst3/Factory.h"

#include <cstring>
#include <new>

#include <clap/plugin-factory.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include "vst3/Adapter.h"
#include "vst3/Text.h"

namespace r318vst3 {

using namespace Steinberg;

const FUID CLASS_ID(0xC293C3D4, 0xC13E4167, 0x8B9E9BA4, 0x60BF075A);
const char SUB_CATEGORIES[] = "Fx|Distortion|Amp Simulator";

namespace {

template <std::size_t N>
void copyText(char8 (&to)[N], const char* from) {
  std::strncpy(to, from ? from : "", N - 1);
  to[N - 1] = 0;
}

}  // namespace

tresult PLUGIN_API Factory::queryInterface(const TUID iid, void** obj) {
  auto is = [iid](const FUID& other) { return FUnknownPrivate::iidEqual(iid, other); };
  if (is(FUnknown::iid) || is(IPluginFactory::iid) || is(IPluginFactory2::iid) || is(IPluginFactory3::iid)) {
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

const clap_plugin_descriptor_t* Factory::descriptor() const {
  auto* factory = static_cast<const clap_plugin_factory_t*>(
      entry_.get_factory ? entry_.get_factory(CLAP_PLUGIN_FACTORY_ID) : nullptr);
  return factory && factory->get_plugin_count(factory) > 0 ? factory->get_plugin_descriptor(factory, 0) : nullptr;
}

tresult PLUGIN_API Factory::getFactoryInfo(PFactoryInfo* info) {
  const clap_plugin_descriptor_t* d = descriptor();
  if (!info || !d) return kInvalidArgument;
  *info = PFactoryInfo();
  copyText(info->vendor, d->vendor);
  copyText(info->url, d->url);
  copyText(info->email, "");
  info->flags = PFactoryInfo::kUnicode;
  return kResultOk;
}

int32 PLUGIN_API Factory::countClasses() { return descriptor() ? 1 : 0; }

tresult PLUGIN_API Factory::getClassInfo(int32 index, PClassInfo* info) {
  const clap_plugin_descriptor_t* d = descriptor();
  if (index != 0 || !info || !d) return kInvalidArgument;
  TUID cid;
  CLASS_ID.toTUID(cid);
  *info = PClassInfo(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, d->name);
  return kResultOk;
}

tresult PLUGIN_API Factory::getClassInfo2(int32 index, PClassInfo2* info) {
  const clap_plugin_descriptor_t* d = descriptor();
  if (index != 0 || !info || !d) return kInvalidArgument;
  TUID cid;
  CLASS_ID.toTUID(cid);
  *info = PClassInfo2(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, d->name, 0, SUB_CATEGORIES, d->vendor,
                      d->version, kVstVersionString);
  return kResultOk;
}

tresult PLUGIN_API Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
  const clap_plugin_descriptor_t* d = descriptor();
  if (index != 0 || !info || !d) return kInvalidArgument;
  TUID cid;
  CLASS_ID.toTUID(cid);
  char16 name[PClassInfo::kNameSize], vendor[PClassInfoW::kVendorSize], version[PClassInfoW::kVersionSize],
      sdk[PClassInfoW::kVersionSize];
  toUtf16(d->name, name, PClassInfo::kNameSize);
  toUtf16(d->vendor, vendor, PClassInfoW::kVendorSize);
  toUtf16(d->version, version, PClassInfoW::kVersionSize);
  toUtf16(kVstVersionString, sdk, PClassInfoW::kVersionSize);
  *info =
      PClassInfoW(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, name, 0, SUB_CATEGORIES, vendor, version, sdk);
  return kResultOk;
}

tresult PLUGIN_API Factory::createInstance(FIDString cid, FIDString iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid || !FUnknownPrivate::iidEqual(cid, CLASS_ID.toTUID())) return kNoInterface;
  auto* adapter = new (std::nothrow) Adapter(entry_);
  if (!adapter) return kOutOfMemory;
  const tresult result = adapter->queryInterface(iid, obj);
  adapter->release();  // the caller's reference, if any, keeps it
  return result;
}

}  // namespace r318vst3
