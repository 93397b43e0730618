#pragma once

// A record's JSON keys described once for both directions. A record's description is a function
// template that names each member with its key and its rule:
//
//   template <typename Fields, typename Window>
//   void windowFields(Fields& fields, Window& window) {
//     fields.required("id", window.id);
//     fields.optional("role", window.role);
//   }
//
// `RecordWriter` runs it over a const record and writes every member; `RecordReader` runs it over
// a default record and reads them, in the order named, with json_fields.h's rules:
// - `required`: always written; a missing key or a value of the wrong type is a DecodingError
//   naming the key.
// - `optional`: always written; absent or null leaves the record's default. An std::optional
//   member is written only when it holds a value and read as nothing when absent or null.
// - `records`: a list of records with a description of their own, always written; absent or null
//   reads as none.
// - `record`: an std::optional record with a description of its own, written only when it holds
//   one; absent or null reads as nothing.
// Frames of every kind are {"x", "y", "w", "h"}; numbers written must be finite.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/json_fields.h"

namespace stowmere::jsonio {

template <typename Value>
concept FrameValue = requires(const Value& frame) {
  frame.x;
  frame.y;
  frame.w;
  frame.h;
};

class RecordWriter {
 public:
  template <typename Value>
  void required(const char* key, const Value& value) {
    object_[key] = toJson(key, value);
  }
  template <typename Value>
  void optional(const char* key, const Value& value) {
    object_[key] = toJson(key, value);
  }
  template <typename Value>
  void optional(const char* key, const std::optional<Value>& value) {
    if (value) object_[key] = toJson(key, *value);
  }
  template <typename Record, typename Describe>
  void records(const char* key, const std::vector<Record>& records, const char*,
               Describe describe) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& record : records) array.push_back(write(record, describe));
    object_[key] = std::move(array);
  }
  template <typename Record, typename Describe>
  void record(const char* key, const std::optional<Record>& record, const char*,
              Describe describe) {
    if (record) object_[key] = write(*record, describe);
  }

  // `record` as `describe` (a description instantiated for a RecordWriter) writes it.
  template <typename Record, typename Describe>
  static nlohmann::json write(const Record& record, Describe describe) {
    RecordWriter writer;
    describe(writer, record);
    return std::move(writer.object_);
  }

 private:
  template <typename Value>
  static nlohmann::json toJson(std::string_view key, const Value& value) {
    if constexpr (FrameValue<Value>)
      return frameToJson(value);
    else if constexpr (std::is_same_v<Value, double>)
      return finite(value, key);
    else
      return value;
  }

  nlohmann::json object_ = nlohmann::json::object();
};

class RecordReader {
 public:
  explicit RecordReader(const nlohmann::json& object) : object_(object) {}

  template <typename Value>
  void required(const char* key, Value& value) {
    value = read<Value>(requireMember(object_, key), key);
  }
  template <typename Value>
  void optional(const char* key, Value& value) {
    if (const auto* member = findMember(object_, key); member && !member->is_null())
      value = read<Value>(*member, key);
  }
  template <typename Value>
  void optional(const char* key, std::optional<Value>& value) {
    if (const auto* member = findMember(object_, key); member && !member->is_null())
      value = read<Value>(*member, key);
    else
      value.reset();
  }
  template <typename Record, typename Describe>
  void records(const char* key, std::vector<Record>& records, const char* what, Describe describe) {
    records.clear();
    const auto* member = findMember(object_, key);
    if (member == nullptr || member->is_null()) return;
    for (const auto& item : asArray(*member, key))
      records.push_back(read<Record>(item, what, describe));
  }
  template <typename Record, typename Describe>
  void record(const char* key, std::optional<Record>& record, const char* what, Describe describe) {
    if (const auto* member = findMember(object_, key); member && !member->is_null())
      record = read<Record>(*member, what, describe);
    else
      record.reset();
  }

  // A `Record` from `object`, which must be a JSON object (else a DecodingError naming `what`),
  // as `describe` (a description instantiated for a RecordReader) reads it.
  template <typename Record, typename Describe>
  static Record read(const nlohmann::json& object, std::string_view what, Describe describe) {
    asObject(object, what);
    Record record;
    RecordReader reader(object);
    describe(reader, record);
    return record;
  }

 private:
  template <typename Value>
  static Value read(const nlohmann::json& value, std::string_view key) {
    if constexpr (FrameValue<Value>) {
      return frameFromJson<Value>(value, key);
    } else if constexpr (std::is_same_v<Value, std::string>) {
      return asString(value, key);
    } else if constexpr (std::is_same_v<Value, bool>) {
      return asBool(value, key);
    } else if constexpr (std::is_same_v<Value, double>) {
      return asDouble(value, key);
    } else if constexpr (std::is_same_v<Value, std::int64_t>) {
      return asInt64(value, key);
    } else {
      static_assert(std::is_same_v<Value, std::vector<std::int64_t>>, "a type records hold");
      std::vector<std::int64_t> values;
      const auto& array = asArray(value, key);
      values.reserve(array.size());
      for (const auto& item : array) values.push_back(asInt64(item, key));
      return values;
    }
  }

  const nlohmann::json& object_;
};

}  // namespace stowmere::jsonio
