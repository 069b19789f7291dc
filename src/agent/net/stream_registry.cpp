/*
 * Implements the one-shot cancel channel and the registry of running streams. A sender fires its
 * shared CancelState when sent, when overwritten by a move, or when destroyed. The receiver side
 * polls fired() or blocks in wait_for. The registry keeps one sender per stream id under its own
 * mutex.
 */
#include "agent/net/stream_registry.hpp"

namespace pv {

void CancelState::fire() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Setting the flag while holding the mutex means a waiter cannot test the predicate and then
    // miss the notify.
    fired_.store(true, std::memory_order_release);
  }
  cv_.notify_all();
}

bool CancelState::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> g(mutex_);
  return cv_.wait_for(g, timeout, [this] { return fired(); });
}

CancelSender& CancelSender::operator=(CancelSender&& other) noexcept {
  if (this != &other) {
    // The sender being overwritten fires first, so its stream stops.
    send();
    state_ = std::move(other.state_);
  }
  return *this;
}

CancelSender::~CancelSender() { send(); }

void CancelSender::send() {
  if (state_) {
    state_->fire();
    // The reset makes a second send, and the destructor after it, do nothing.
    state_.reset();
  }
}

CancelChannel make_cancel_channel() {
  auto state = std::make_shared<CancelState>();
  return CancelChannel{CancelSender(state), state};
}

bool StreamRegistry::cancel(const std::string& id) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = senders_.find(id);
  if (it == senders_.end()) return false;
  it->second.send();
  senders_.erase(it);
  return true;
}

void StreamRegistry::insert(const std::string& id, CancelSender sender) {
  std::lock_guard<std::mutex> g(mutex_);
  senders_.insert_or_assign(id, std::move(sender));  // the displaced sender fires as it is replaced
}

void StreamRegistry::remove_own(const std::string& id, const CancelReceiver& receiver) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = senders_.find(id);
  if (it != senders_.end() && it->second.same_channel(receiver)) senders_.erase(it);
}

bool StreamRegistry::contains(const std::string& id) const {
  std::lock_guard<std::mutex> g(mutex_);
  return senders_.count(id) != 0;
}

std::size_t StreamRegistry::size() const {
  std::lock_guard<std::mutex> g(mutex_);
  return senders_.size();
}

}  // namespace pv
