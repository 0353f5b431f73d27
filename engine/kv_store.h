#pragma once
// The persistent key-value store: int, float and string values under string keys, read with a
// default when absent. A value stored under another type reads as the default (logged once per key).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tq {

using StoredValue = std::variant<std::int32_t, float, std::string>;
const char* StoredTypeName(const StoredValue& v);  // "int", "float", "string"
// A stored text as log messages quote it: "text", a long one cut to its first 60 bytes with its
// length, so that a message can name a bad value (or key) without repeating a megabyte of it.
std::string QuotedForLog(const std::string& text);
// A stored value as log messages show it: 12, 0.5 or a text as QuotedForLog quotes it.
std::string StoredValueForLog(const StoredValue& v);

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual std::optional<StoredValue> Get(const std::string& key) const = 0;
    virtual void Set(const std::string& key, const StoredValue& value) = 0;  // committed when it returns
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    virtual void Save() = 0;  // durable against power loss
    virtual std::vector<std::pair<std::string, StoredValue>> All() const = 0;

    std::int32_t GetInt(const std::string& key, std::int32_t def = 0) const;
    float GetFloat(const std::string& key, float def = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& def = "") const;
    void SetInt(const std::string& key, std::int32_t v) { Set(key, v); }
    void SetFloat(const std::string& key, float v) { Set(key, v); }
    void SetString(const std::string& key, const std::string& v) { Set(key, v); }

private:
    void WrongType(const std::string& key, const char* wanted, const StoredValue& found) const;
    mutable std::vector<std::string> warnedKeys_;
};

class MemoryStore : public KeyValueStore {
public:
    std::optional<StoredValue> Get(const std::string& key) const override;
    void Set(const std::string& key, const StoredValue& value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    void Save() override {}
    std::vector<std::pair<std::string, StoredValue>> All() const override;

private:
    std::unordered_map<std::string, StoredValue> values_;
};

// The stored-settings facade on the current engine's store.
namespace PlayerPrefs {
std::int32_t GetInt(const std::string& key, std::int32_t def = 0);
float GetFloat(const std::string& key, float def = 0.0f);
std::string GetString(const std::string& key, const std::string& def = "");
void SetInt(const std::string& key, std::int32_t v);
void SetFloat(const std::string& key, float v);
void SetString(const std::string& key, const std::string& v);
bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
void DeleteAll();
void Save();
}  // namespace PlayerPrefs

}  // namespace tq
