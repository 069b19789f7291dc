#pragma once
// Running chat streams by id, each with the sending half of its one-shot
// cancel signal. A sender that is dropped without firing also cancels, so a
// replaced or forgotten stream always stops.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pv {

class CancelState {
 public:
  void fire();
  bool fired() const { return fired_.load(std::memory_order_acquire); }
  // True when cancelled before the time-out ran out.
  bool wait_for(std::chrono::milliseconds timeout);

 private:
  std::atomic<bool> fired_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
};

using CancelReceiver = std::shared_ptr<CancelState>;

// Move-only; fires on destruction unless already fired.
class CancelSender {
 public:
  CancelSender() = default;
  explicit CancelSender(std::shared_ptr<CancelState> state) : state_(std::move(state)) {}
  CancelSender(CancelSender&&) noexcept = default;
  CancelSender& operator=(CancelSender&& other) noexcept;
  CancelSender(const CancelSender&) = delete;
  ~CancelSender();

  void send();
  bool same_channel(const CancelReceiver& r) const { return state_ == r; }

 private:
  std::shared_ptr<CancelState> state_;
};

struct CancelChannel {
  CancelSender sender;
  CancelReceiver receiver;
};
CancelChannel make_cancel_channel();

class StreamRegistry {
 public:
  // Removes and fires the sender under `id`; false when none was registered.
  bool cancel(const std::string& id);
  // Registers `sender`; a sender displaced by it is dropped (and so fires).
  void insert(const std::string& id, CancelSender sender);
  // Removes the entry only if it is still the stream of `receiver`: a stream
  // that ends must not cancel a newer stream registered under its id.
  void remove_own(const std::string& id, const CancelReceiver& receiver);
  bool contains(const std::string& id) const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, CancelSender> senders_;
};

}  // namespace pv
