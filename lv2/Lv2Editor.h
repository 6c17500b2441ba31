#pragma once
// The LV2 editor (ui:X11UI): the plug-in's own CLAP editor inside the host's window. With instance access it
// shows the running instance, so meters and status line are live; without, a private instance that is never
// activated and that the host's port values keep in step. Either way its edits reach the host as port
// writes, with ui:touch around each gesture, and the host's idle calls run its timer. Everything here runs
// on the host's UI thread.
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <memory>
#include <vector>

#include "face/ClapClient.h"
#include "face/EventLists.h"
#include "face/FaceHost.h"
#include "lv2/EditorLink.h"
#include "lv2/EditorTimers.h"
#include "lv2/EmbedWindow.h"
#include "lv2/PortLayout.h"

namespace r318lv2 {

class Lv2Plugin;

class Lv2Editor final : public r318face::HostServices {
 public:
  struct HostSide {
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2_Feature* const* features;
    uint32_t channels;  // of the plug-in shown: the parameters after the leading ones follow its audio ports
  };
  // [ui-thread] Null when no editor can be shown (no X display, a plug-in without one).
  static std::unique_ptr<Lv2Editor> create(const HostSide& host, LV2UI_Widget* widget);
  ~Lv2Editor() override;
  Lv2Editor(const Lv2Editor&) = delete;
  Lv2Editor& operator=(const Lv2Editor&) = delete;

  // [ui-thread] A port value from the host (ui:floatProtocol).
  void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
  // [ui-thread] One turn of the editor: window changes, timer, edits out to the host. Non-zero once the
  // window is gone.
  int idle();
  // [ui-thread] The host asks for a size; the editor takes the nearest it can show.
  int resize(int width, int height);

 private:
  explicit Lv2Editor(const HostSide& host);
  bool open(LV2UI_Widget* widget);
  void followSize(int width, int height, bool resizeWindow);
  void takeHostValues();
  void sendEdits();
  void send(const r318face::ParamEvent& e);
  // The index among the parameters of the one with this id, -1 when none.
  int paramIndexOf(clap_id id) const;

  // HostServices of the private instance.
  void requestFlush() override {}
  bool registerTimer(uint32_t periodMs, clap_id* id) override { return timers_.add(periodMs, id); }
  bool unregisterTimer(clap_id id) override { return timers_.remove(id); }

  HostSide host_;
  const LV2UI_Resize* hostResize_ = nullptr;
  const LV2UI_Touch* touch_ = nullptr;
  unsigned long parent_ = 0;

  // The instance shown: the running one, or our own.
  Lv2Plugin* running_ = nullptr;
  r318face::FaceHost ownHost_;
  std::unique_ptr<r318face::ClapClient> own_;
  bool entryAcquired_ = false;
  EditorLink ownLink_;  // its lock, for the same code on both paths
  r318face::ClapClient* clap_ = nullptr;
  EditorLink* link_ = nullptr;
  bool guiCreated_ = false;

  EditorTimers timers_;
  EmbedWindow window_;
  PortLayout layout_{0, 0};
  std::vector<clap_id> ids_;  // parameter id of each parameter port
  std::vector<float>
      hostValue_;  // per parameter: the latest port value from the host, not yet given to an inactive instance
  std::vector<bool> hostValueNew_;
  std::vector<bool> touched_;  // parameters under a gesture: the host's echoes would only pull them back
  r318face::InputEventList in_;
  r318face::OutputEventList out_;
  int width_ = 0, height_ = 0;
  int askedWidth_ = 0, askedHeight_ = 0;
};

}  // namespace r318lv2
