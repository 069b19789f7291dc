#pragma once
// Strict decoding of a command's JSON arguments. Every getter throws
// ArgumentError naming the key and the command; the dispatcher turns it into
// the shell's refusal before the command's work runs, so handlers decode all
// their arguments first.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"

namespace pv {

class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Args {
 public:
  Args(const Json& object, std::string_view command);

  std::string_view command() const { return command_; }

  std::string str(std::string_view key) const;
  std::optional<std::string> opt_str(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> opt_boolean(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;
  std::optional<std::int64_t> opt_integer(std::string_view key) const;
  std::uint64_t unsigned_integer(std::string_view key) const;
  double number(std::string_view key) const;
  std::optional<double> opt_number(std::string_view key) const;
  // Any JSON value (missing or null refused).
  const Json& value(std::string_view key) const;
  // Any JSON value, or null when absent.
  Json opt_value(std::string_view key) const;
  const Json& object(std::string_view key) const;
  std::optional<std::reference_wrapper<const Json>> opt_object(std::string_view key) const;
  const Json& array(std::string_view key) const;
  std::vector<std::string> str_array(std::string_view key) const;
  Bytes bytes(std::string_view key) const;
  std::optional<std::map<std::string, std::string>> opt_str_map(std::string_view key) const;
  std::map<std::string, std::string> str_map(std::string_view key) const;

  // Refusal for a value found inside a record argument.
  [[noreturn]] void refuse(std::string_view key, std::string_view reason) const;

  // Reading a nested record with the same rules ("input.title" style keys in messages).
  Args nested(std::string_view key) const;

 private:
  Args(const Json& object, std::string_view command, std::string prefix);
  const Json* find(std::string_view key) const;
  const Json& required(std::string_view key, std::string_view expected) const;

  const Json& object_;
  std::string command_;
  std::string prefix_;
  bool object_ok_;
};

// Strict integer reading shared with record decoders: integral JSON numbers
// only, no fraction or exponent form beyond what fits exactly.
std::optional<std::int64_t> json_integer(const Json& v);

}  // namespace pv
