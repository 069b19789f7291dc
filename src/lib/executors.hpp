#pragma once
// The program's thread pools: tasks, blocking file work, and one serial
// worker that runs window-class commands one at a time in call order.
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <functional>

namespace pv {

class Executors {
 public:
  Executors();
  ~Executors();
  Executors(const Executors&) = delete;
  Executors& operator=(const Executors&) = delete;

  void post_task(std::function<void()> fn) { asio::post(tasks_, std::move(fn)); }
  void post_blocking(std::function<void()> fn) { asio::post(blocking_, std::move(fn)); }
  void post_serial(std::function<void()> fn) { asio::post(serial_, std::move(fn)); }

  asio::thread_pool& tasks() { return tasks_; }
  asio::thread_pool& blocking() { return blocking_; }

  // Waits for queued work to finish; used by the headless runner and tests.
  void join();

 private:
  asio::thread_pool tasks_;
  asio::thread_pool blocking_;
  asio::thread_pool serial_;
};

}  // namespace pv
