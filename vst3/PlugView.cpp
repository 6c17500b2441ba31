#include "vst3/PlugView.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "vst3/Adapter.h"

namespace r318vst3 {

using namespace Steinberg;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

bool isX11(FIDString type) { return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0; }

}  // namespace

PlugView* PlugView::open(Adapter& owner) {
  const r318face::ClapClient* client = owner.client();
  if (!client || !client->gui) return nullptr;
  const clap_plugin_gui_t& gui = *client->gui;
  if (!gui.is_api_supported(client->plugin(), CLAP_WINDOW_API_X11, false)) return nullptr;
  if (!gui.create(client->plugin(), CLAP_WINDOW_API_X11, false)) return nullptr;
  return new PlugView(owner);
}

PlugView::PlugView(Adapter& owner) : owner_(owner) { owner_.addRef(); }

PlugView::~PlugView() {
  close();
  owner_.viewClosed(this);
  owner_.release();
}

void PlugView::close() {
  Lock lock(owner_.mainLock());
  if (!open_) return;
  open_ = false;
  const r318face::ClapClient* client = owner_.client();
  if (client && attached_) client->gui->hide(client->plugin());
  attached_ = false;
  if (client) client->gui->destroy(client->plugin());
  owner_.attachRunLoop(nullptr);
  frame_ = nullptr;
}

tresult PLUGIN_API PlugView::queryInterface(const TUID iid, void** obj) {
  if (FUnknownPrivate::iidEqual(iid, IPlugView::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
    addRef();
    *obj = this;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API PlugView::release() {
  const uint32 left = --refs_;
  if (left == 0) delete this;
  return left;
}

tresult PLUGIN_API PlugView::isPlatformTypeSupported(FIDString type) {
  return isX11(type) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API PlugView::attached(void* parent, FIDString type) {
  Lock lock(owner_.mainLock());
  if (!open_ || !isX11(type) || !parent) return kResultFalse;
  const r318face::ClapClient* client = owner_.client();
  clap_window_t window{};
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = static_cast<clap_xwnd>(reinterpret_cast<uintptr_t>(parent));
  if (!client->gui->set_parent(client->plugin(), &window)) return kResultFalse;
  client->gui->show(client->plugin());
  attached_ = true;
  return kResultOk;
}

tresult PLUGIN_API PlugView::removed() {
  Lock lock(owner_.mainLock());
  if (!open_ || !attached_) return kResultFalse;
  const r318face::ClapClient* client = owner_.client();
  client->gui->hide(client->plugin());
  attached_ = false;
  return kResultOk;
}

tresult PLUGIN_API PlugView::getSize(ViewRect* size) {
  Lock lock(owner_.mainLock());
  if (!open_ || !size) return kInvalidArgument;
  const r318face::ClapClient* client = owner_.client();
  uint32_t w = 0, h = 0;
  if (!client->gui->get_size(client->plugin(), &w, &h)) return kResultFalse;
  *size = ViewRect(0, 0, static_cast<int32>(w), static_cast<int32>(h));
  return kResultOk;
}

tresult PLUGIN_API PlugView::onSize(ViewRect* newSize) {
  Lock lock(owner_.mainLock());
  if (!open_ || !newSize || newSize->getWidth() <= 0 || newSize->getHeight() <= 0) return kInvalidArgument;
  const r318face::ClapClient* client = owner_.client();
  const bool ok = client->gui->set_size(client->plugin(), static_cast<uint32_t>(newSize->getWidth()),
                                        static_cast<uint32_t>(newSize->getHeight()));
  return ok ? kResultOk : kResultFalse;
}

tresult PLUGIN_API PlugView::setFrame(IPlugFrame* frame) {
  Lock lock(owner_.mainLock());
  frame_ = frame;
  // The run loop comes with the frame: the editor's timer goes onto it, and off it with the frame.
  Linux::IRunLoop* loop = nullptr;
  if (frame && open_) frame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop));
  owner_.attachRunLoop(loop);
  if (loop) loop->release();
  return kResultOk;
}

tresult PLUGIN_API PlugView::canResize() {
  Lock lock(owner_.mainLock());
  const r318face::ClapClient* client = owner_.client();
  return open_ && client->gui->can_resize(client->plugin()) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API PlugView::checkSizeConstraint(ViewRect* rect) {
  Lock lock(owner_.mainLock());
  if (!open_ || !rect) return kInvalidArgument;
  const r318face::ClapClient* client = owner_.client();
  uint32_t w = static_cast<uint32_t>(std::max<int32>(rect->getWidth(), 0));
  uint32_t h = static_cast<uint32_t>(std::max<int32>(rect->getHeight(), 0));
  if (!client->gui->adjust_size(client->plugin(), &w, &h)) return kResultFalse;
  rect->right = rect->left + static_cast<int32>(w);
  rect->bottom = rect->top + static_cast<int32>(h);
  return kResultTrue;
}

}  // namespace r318vst3
