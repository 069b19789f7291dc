/*
 * Decodes a command's JSON argument object key by key with strict type checks. find treats an
 * absent key and an explicit null alike as missing, and required turns that into a refusal. Each
 * typed getter then checks the JSON type and throws ArgumentError through refuse; the message
 * names the prefixed key and the command. A null argument object reads as having no keys, while
 * any other non-object is refused at the first lookup. Args keeps a reference to the JSON, which
 * must outlive it, and nested gives a child reader whose messages carry a "key." prefix.
 */
#include "lib/args.hpp"

#include <cmath>

namespace pv {

namespace {
// A static null, so opt_value has a value to copy for absent keys.
const Json& null_json() {
  static const Json n = nullptr;
  return n;
}

// Names a JSON type for refusal messages; binary is reported as an array because bytes accepts
// both forms.
std::string type_name(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array:
    case Json::value_t::binary: return "an array";
    case Json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}
}  // namespace

std::optional<std::int64_t> json_integer(const Json& v) {
  // JSON.stringify writes 1e21 and up in exponent form; smaller integral
  // floats never reach us as floats, so a float is a fraction: refuse it.
  return strict_json_integer(v);
}

Args::Args(const Json& object, std::string_view command) : Args(object, command, "") {}

// A non-object argument value is not refused here but at the first find, so a handler that reads
// no keys never sees the error.
Args::Args(const Json& object, std::string_view command, std::string prefix)
    : object_(object), command_(command), prefix_(std::move(prefix)), object_ok_(object.is_object() || object.is_null()) {}

void Args::refuse(std::string_view key, std::string_view reason) const {
  throw ArgumentError("invalid args `" + prefix_ + std::string(key) + "` for command `" + command_ + "`: " +
                      std::string(reason));
}

// Returning nullptr for an explicit null makes optional getters yield nullopt and required ones
// refuse, exactly as for a missing key.
const Json* Args::find(std::string_view key) const {
  if (!object_ok_) refuse(key, "the arguments must be a JSON object, found " + type_name(object_));
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(std::string(key));
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

// refuse never returns, so the dereference below only runs when v is non-null.
const Json& Args::required(std::string_view key, std::string_view expected) const {
  const Json* v = find(key);
  if (!v) refuse(key, "missing required key " + std::string(key) + " (expected " + std::string(expected) + ")");
  return *v;
}

std::string Args::str(std::string_view key) const {
  const Json& v = required(key, "a string");
  if (!v.is_string()) refuse(key, "expected a string, found " + type_name(v));
  return v.get<std::string>();
}

std::optional<std::string> Args::opt_str(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) refuse(key, "expected a string or null, found " + type_name(*v));
  return v->get<std::string>();
}

bool Args::boolean(std::string_view key) const {
  const Json& v = required(key, "a boolean");
  if (!v.is_boolean()) refuse(key, "expected a boolean, found " + type_name(v));
  return v.get<bool>();
}

std::optional<bool> Args::opt_boolean(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) refuse(key, "expected a boolean or null, found " + type_name(*v));
  return v->get<bool>();
}

std::int64_t Args::integer(std::string_view key) const {
  const Json& v = required(key, "an integer");
  auto i = json_integer(v);
  // Numbers that are fractional or out of range get their own message; other types are named by
  // type_name.
  if (!i) refuse(key, "expected an integer, found " + (v.is_number() ? std::string("a non-integral or out-of-range number") : type_name(v)));
  return *i;
}

std::optional<std::int64_t> Args::opt_integer(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  auto i = json_integer(*v);
  if (!i) refuse(key, "expected an integer or null, found " + (v->is_number() ? std::string("a non-integral or out-of-range number") : type_name(*v)));
  return i;
}

// Unsigned JSON numbers return directly, so values above INT64_MAX are accepted; for example
// 18446744073709551615 passes while -1 is refused.
std::uint64_t Args::unsigned_integer(std::string_view key) const {
  const Json& v = required(key, "a non-negative integer");
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  auto i = json_integer(v);
  if (!i || *i < 0) refuse(key, "expected a non-negative integer, found " + type_name(v));
  return static_cast<std::uint64_t>(*i);
}

// Integers and floats both pass; integers beyond 2^53 round when converted to double.
double Args::number(std::string_view key) const {
  const Json& v = required(key, "a number");
  if (!v.is_number()) refuse(key, "expected a number, found " + type_name(v));
  return v.get<double>();
}

std::optional<double> Args::opt_number(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_number()) refuse(key, "expected a number or null, found " + type_name(*v));
  return v->get<double>();
}

const Json& Args::value(std::string_view key) const { return required(key, "a JSON value"); }

// Returns a copy, so the caller may keep it after the argument JSON is gone.
Json Args::opt_value(std::string_view key) const {
  const Json* v = find(key);
  return v ? *v : null_json();
}

const Json& Args::object(std::string_view key) const {
  const Json& v = required(key, "an object");
  if (!v.is_object()) refuse(key, "expected an object, found " + type_name(v));
  return v;
}

std::optional<std::reference_wrapper<const Json>> Args::opt_object(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_object()) refuse(key, "expected an object or null, found " + type_name(*v));
  return std::cref(*v);
}

const Json& Args::array(std::string_view key) const {
  const Json& v = required(key, "an array");
  if (!v.is_array()) refuse(key, "expected an array, found " + type_name(v));
  return v;
}

// The whole array is refused at the first non-string element, and the message names that element's
// index.
std::vector<std::string> Args::str_array(std::string_view key) const {
  const Json& v = required(key, "an array of strings");
  if (!v.is_array()) refuse(key, "expected an array of strings, found " + type_name(v));
  std::vector<std::string> out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_string()) refuse(key, "element " + std::to_string(i) + ": expected a string, found " + type_name(v[i]));
    out.push_back(v[i].get<std::string>());
  }
  return out;
}

// Binary JSON passes through unchanged. An array needs every element to be an integer from 0 to
// 255; for example [72, 256] is refused at element 1.
Bytes Args::bytes(std::string_view key) const {
  const Json& v = required(key, "an array of numbers 0-255");
  if (v.is_binary()) return v.get_binary();
  if (!v.is_array()) refuse(key, "expected an array of numbers 0-255, found " + type_name(v));
  Bytes out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    auto n = json_integer(v[i]);
    if (!n || *n < 0 || *n > 255) refuse(key, "element " + std::to_string(i) + " is not an integer from 0 to 255");
    out.push_back(static_cast<std::uint8_t>(*n));
  }
  return out;
}

// Built on opt_str_map, so an explicit null is refused as missing too.
std::map<std::string, std::string> Args::str_map(std::string_view key) const {
  auto m = opt_str_map(key);
  if (!m) refuse(key, "missing required key " + std::string(key) + " (expected an object of strings)");
  return *m;
}

// The result is ordered by key, not by the order of keys in the input object.
std::optional<std::map<std::string, std::string>> Args::opt_str_map(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (!v->is_object()) refuse(key, "expected an object of strings, found " + type_name(*v));
  std::map<std::string, std::string> out;
  for (const auto& [k, item] : v->items()) {
    if (!item.is_string()) refuse(key, "value of `" + k + "`: expected a string, found " + type_name(item));
    out.emplace(k, item.get<std::string>());
  }
  return out;
}

// object refuses a missing or non-object key. The prefix accumulates, so key "title" read from
// nested("input") is reported as `input.title`, and the child reads the sub-object in place.
Args Args::nested(std::string_view key) const {
  const Json& v = object(key);
  return Args(v, command_, prefix_ + std::string(key) + ".");
}

}  // namespace pv
