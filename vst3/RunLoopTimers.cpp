#include "vst3/RunLoopTimers.h"

#include <algorithm>

namespace r318vst3 {

using namespace Steinberg;

// What the run loop calls. It may outlive its timer in the host's hands: once detached it does nothing.
class RunLoopTimers::Handler final : public Linux::ITimerHandler {
 public:
  Handler(RunLoopTimers* owner, clap_id id) : owner_(owner), id_(id) {}
  void detach() { owner_ = nullptr; }

  void PLUGIN_API onTimer() override {
    if (owner_) owner_->tick_(id_);
  }
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      addRef();
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++refs_; }
  uint32 PLUGIN_API release() override {
    const uint32 left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  RunLoopTimers* owner_;
  clap_id id_;
  std::atomic<uint32> refs_{1};
};

RunLoopTimers::RunLoopTimers(std::function<void(clap_id)> tick) : tick_(std::move(tick)) {}

RunLoopTimers::~RunLoopTimers() {
  attach(nullptr);
  for (Timer& t : timers_) t.handler->detach();
}

void RunLoopTimers::putOnLoop(Timer& t) {
  if (loop_) loop_->registerTimer(t.handler, t.periodMs);
}

void RunLoopTimers::takeOffLoop(Timer& t) {
  if (loop_) loop_->unregisterTimer(t.handler);
}

clap_id RunLoopTimers::add(uint32_t periodMs) {
  const clap_id id = nextId_++;
  timers_.push_back({id, std::max<uint32_t>(periodMs, 1), owned(new Handler(this, id))});
  putOnLoop(timers_.back());
  return id;
}

bool RunLoopTimers::remove(clap_id id) {
  auto it = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
  if (it == timers_.end()) return false;
  takeOffLoop(*it);
  it->handler->detach();
  timers_.erase(it);
  return true;
}

void RunLoopTimers::attach(Linux::IRunLoop* loop) {
  if (loop_.get() == loop) return;
  for (Timer& t : timers_) takeOffLoop(t);
  loop_ = loop;
  for (Timer& t : timers_) putOnLoop(t);
}

}  // namespace r318vst3
