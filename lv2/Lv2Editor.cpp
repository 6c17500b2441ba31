#include "lv2/Lv2Editor.h"

#include <lv2/instance-access/instance-access.h>

#include <clap/entry.h>
#include <cstdint>
#include <cstring>

#include "lv2/Features.h"
#include "lv2/Lv2Plugin.h"
#include "lv2/OwnEntry.h"

namespace r318lv2 {

namespace {

using Lock = std::lock_guard<std::mutex>;

constexpr uint32_t FLOAT_PROTOCOL = 0;
constexpr uint32_t EDITS_PER_TURN = 1024;

// The editor's size limits and aspect, as its CLAP extension reports them.
SizeHints sizeHints(const clap_plugin_gui_t& gui, const clap_plugin_t* plugin) {
  SizeHints h{};
  uint32_t w = 1, ht = 1;
  gui.adjust_size(plugin, &w, &ht);
  h.minWidth = static_cast<int>(w);
  h.minHeight = static_cast<int>(ht);
  w = ht = 1u << 15;
  gui.adjust_size(plugin, &w, &ht);
  h.maxWidth = static_cast<int>(w);
  h.maxHeight = static_cast<int>(ht);
  clap_gui_resize_hints_t r{};
  if (gui.get_resize_hints(plugin, &r) && r.preserve_aspect_ratio) {
    h.aspectWidth = static_cast<int>(r.aspect_ratio_width);
    h.aspectHeight = static_cast<int>(r.aspect_ratio_height);
  }
  return h;
}

}  // namespace

std::unique_ptr<Lv2Editor> Lv2Editor::create(const HostSide& host, LV2UI_Widget* widget) {
  std::unique_ptr<Lv2Editor> e(new Lv2Editor(host));
  if (!e->open(widget)) return nullptr;
  return e;
}

Lv2Editor::Lv2Editor(const HostSide& host)
    : host_(host),
      hostResize_(featureTable(host.features, LV2_UI__resize, &LV2UI_Resize::ui_resize)),
      touch_(featureTable(host.features, LV2_UI__touch, &LV2UI_Touch::touch)),
      parent_(reinterpret_cast<uintptr_t>(featureData(host.features, LV2_UI__parent))),
      running_(static_cast<Lv2Plugin*>(featureData(host.features, LV2_INSTANCE_ACCESS_URI))),
      ownHost_(*this, "r318 LV2 editor") {}

bool Lv2Editor::open(LV2UI_Widget* widget) {
  if (running_) {
    clap_ = &running_->clap();
    link_ = &running_->editorLink();
  } else {
    entryAcquired_ = acquireOwnEntry();
    if (!entryAcquired_) return false;
    own_ = r318face::ClapClient::create(clap_entry, ownHost_);
    if (!own_) return false;
    clap_ = own_.get();
    link_ = &ownLink_;
  }
  const clap_plugin_gui_t* gui = clap_->gui;
  if (!gui) return false;

  Lock lock(link_->mainThread);
  // One editor per instance, as a CLAP plug-in has one: a second would share, and then close, the first's.
  if (link_->attached) {
    link_ = nullptr;
    return false;
  }
  ids_.resize(clap_->paramCount());
  for (uint32_t i = 0; i < ids_.size(); ++i) {
    clap_param_info_t info{};
    ids_[i] = clap_->paramInfo(i, info) ? info.id : CLAP_INVALID_ID;
  }
  layout_ = PortLayout{static_cast<uint32_t>(ids_.size()), host_.channels};
  hostValue_.assign(ids_.size(), 0.0f);
  hostValueNew_.assign(ids_.size(), false);
  touched_.assign(ids_.size(), false);
  in_.reserve(layout_.params);
  out_.reserve(EDITS_PER_TURN);

  r318face::ParamEvent stale;
  while (link_->edits.pop(stale)) continue;  // left by an editor before this one: sent, or no longer wanted
  link_->timers = &timers_;
  link_->attached = true;
  if (!gui->create(clap_->plugin(), CLAP_WINDOW_API_X11, false)) return false;
  guiCreated_ = true;
  uint32_t w = 0, h = 0;
  gui->get_size(clap_->plugin(), &w, &h);
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  if (!window_.open(parent_, width_, height_, sizeHints(*gui, clap_->plugin()))) return false;
  clap_window_t embed{CLAP_WINDOW_API_X11, {}};
  embed.x11 = window_.id();
  if (!gui->set_parent(clap_->plugin(), &embed)) return false;
  gui->show(clap_->plugin());
  if (hostResize_) hostResize_->ui_resize(hostResize_->handle, width_, height_);
  *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(window_.id()));
  return true;
}

Lv2Editor::~Lv2Editor() {
  if (link_) {
    Lock lock(link_->mainThread);
    if (guiCreated_) clap_->gui->destroy(clap_->plugin());
    link_->timers = nullptr;
    link_->attached = false;
  }
  own_.reset();
  if (entryAcquired_) releaseOwnEntry();
}

void Lv2Editor::portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  if (format != FLOAT_PROTOCOL || size != sizeof(float) || !buffer || !layout_.isParam(port)) return;
  const uint32_t i = layout_.paramOf(port);
  if (touched_[i]) return;
  std::memcpy(&hostValue_[i], buffer, sizeof(float));
  hostValueNew_[i] = true;
}

int Lv2Editor::idle() {
  const EmbedWindow::Changes changes = window_.pump();
  if (changes.gone) return 1;
  if (changes.resized) followSize(changes.width, changes.height, false);
  {
    Lock lock(link_->mainThread);
    timers_.run(EditorTimers::Clock::now(), [this](clap_id id) { clap_->onTimer(id); });
    takeHostValues();
  }
  sendEdits();
  return 0;
}

// A running instance takes the host's values from its ports and sends its edits out while it processes; an
// inactive one gets both through a parameter flush here.
void Lv2Editor::takeHostValues() {
  out_.clear();
  if (clap_->isActive()) return;
  in_.clear();
  for (uint32_t port = 0; port < layout_.params; ++port) {
    if (!hostValueNew_[port]) continue;
    hostValueNew_[port] = false;
    in_.push(ids_[port], hostValue_[port], 0);
  }
  clap_->flush(in_.clap(), out_.clap());
}

void Lv2Editor::sendEdits() {
  for (uint32_t i = 0; i < out_.size(); ++i) send(out_[i]);
  r318face::ParamEvent e;
  while (link_->edits.pop(e)) send(e);
}

void Lv2Editor::send(const r318face::ParamEvent& e) {
  const int param = paramIndexOf(e.id);
  if (param < 0) return;
  const uint32_t index = layout_.param(static_cast<uint32_t>(param));
  switch (e.kind) {
    case r318face::ParamEvent::VALUE: {
      const float value = static_cast<float>(e.value);
      host_.write(host_.controller, index, sizeof value, FLOAT_PROTOCOL, &value);
      break;
    }
    case r318face::ParamEvent::GESTURE_BEGIN:
    case r318face::ParamEvent::GESTURE_END: {
      const bool grabbed = e.kind == r318face::ParamEvent::GESTURE_BEGIN;
      touched_[static_cast<uint32_t>(param)] = grabbed;
      if (touch_) touch_->touch(touch_->handle, index, grabbed);
      break;
    }
  }
}

int Lv2Editor::paramIndexOf(clap_id id) const {
  for (std::size_t i = 0; i < ids_.size(); ++i)
    if (ids_[i] == id) return static_cast<int>(i);
  return -1;
}

int Lv2Editor::resize(int width, int height) {
  followSize(width, height, true);
  return 0;
}

// The editor keeps its aspect and limits: it takes the nearest size it can show and, when that is not the
// host's, asks the host for it (once per size, so a host that keeps its own is not asked forever).
void Lv2Editor::followSize(int width, int height, bool resizeWindow) {
  uint32_t w = static_cast<uint32_t>(width > 0 ? width : 1), h = static_cast<uint32_t>(height > 0 ? height : 1);
  {
    Lock lock(link_->mainThread);
    clap_->gui->adjust_size(clap_->plugin(), &w, &h);
    if (static_cast<int>(w) != width_ || static_cast<int>(h) != height_) clap_->gui->set_size(clap_->plugin(), w, h);
  }
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  if (resizeWindow) window_.resize(width_, height_);
  if ((width_ == width && height_ == height) || !hostResize_) return;
  if (width_ == askedWidth_ && height_ == askedHeight_) return;
  askedWidth_ = width_;
  askedHeight_ = height_;
  hostResize_->ui_resize(hostResize_->handle, width_, height_);
}

}  // namespace r318lv2
