/*
 * Turns one bridge call into one CallAnswer. dispatch looks up the name, builds the context and
 * posts a job to the pool the command names. The job calls run, which checks the command's
 * declared needs, invokes the handler and converts every outcome, exceptions included, into an ok
 * flag and a text.
 */
#include "lib/dispatcher.hpp"

#include <exception>

#include "lib/executors.hpp"

namespace pv {
namespace {

// Only the first "{}" is replaced, and without one the cause is appended: "fault: " with "boom"
// gives "fault: boom".
std::string format_fault(const std::string& format, const std::string& cause) {
  auto at = format.find("{}");
  if (at == std::string::npos) return format + cause;
  return format.substr(0, at) + cause + format.substr(at + 2);
}

// Raw text is moved out as it is; a Json value is serialised.
std::string value_text(CommandValue& v) {
  if (auto* raw = std::get_if<RawJson>(&v)) return std::move(raw->text);
  return to_json_text(std::get<Json>(v));
}

}  // namespace

std::string Dispatcher::unknown_command_message(const std::string& name) {
  return "command " + name + " not found";
}

CallAnswer Dispatcher::run(const CommandSpec& spec, const Json& args, const CommandContext& ctx) {
  if (spec.needs_window && !ctx.window) {
    return {false, "the calling web view of command `" + spec.name + "` does not belong to a window"};
  }
  if (spec.needs_state && !ctx.state) {
    return {false, "the application state is not registered for command `" + spec.name + "`"};
  }
  // Building Args sits inside the try, so its refusals are answered like the handler's. An
  // ArgumentError's text is returned as it is, without fault_format.
  try {
    Args reader(args, spec.name);
    CommandResult result = spec.handler(reader, ctx);
    if (!result.ok()) return {false, result.error()};
    return {true, value_text(result.value())};
  } catch (const ArgumentError& refusal) {
    return {false, refusal.what()};
  } catch (const std::exception& fault) {
    return {false, format_fault(spec.fault_format, fault.what())};
  } catch (...) {
    return {false, format_fault(spec.fault_format, "unknown error")};
  }
}

bool Dispatcher::dispatch(const std::string& name, Json args, WindowPort* window, AnswerFn answer) const {
  const CommandSpec* spec = env_.table->find(name);
  if (!spec) return false;
  // State is withheld from commands that do not declare it. The spec pointer captured below stays
  // valid because the table keeps each spec behind a unique_ptr.
  CommandContext ctx{spec->needs_state ? env_.state : nullptr, env_.events, window, env_.executors};
  auto job = [spec, ctx, args = std::move(args), answer = std::move(answer)]() mutable {
    CallAnswer a = run(*spec, args, ctx);
    args = Json();  // free large arguments before answering
    answer(std::move(a));
  };
  switch (spec->runs) {
    case RunsOn::Window: env_.executors->post_serial(std::move(job)); break;
    case RunsOn::Task: env_.executors->post_task(std::move(job)); break;
    case RunsOn::Blocking: env_.executors->post_blocking(std::move(job)); break;
  }
  return true;
}

}  // namespace pv
