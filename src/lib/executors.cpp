/*
 * Sizes and owns the three pools: at least two task threads, four blocking threads per task thread
 * clamped to 8–64 (eight cores give 32), and one serial thread.
 */
#include "lib/executors.hpp"

#include <algorithm>
#include <thread>

namespace pv {
namespace {
std::size_t task_threads() { return std::max(2u, std::thread::hardware_concurrency()); }
std::size_t blocking_threads() { return std::clamp<std::size_t>(4 * task_threads(), 8, 64); }
}  // namespace

Executors::Executors() : tasks_(task_threads()), blocking_(blocking_threads()), serial_(1) {}

Executors::~Executors() { join(); }

void Executors::join() {
  serial_.join();
  tasks_.join();
  blocking_.join();
}

}  // namespace pv
