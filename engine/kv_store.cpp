#include "engine/kv_store.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/engine.h"

namespace tq {

const char* StoredTypeName(const StoredValue& v) {
    switch (v.index()) {
        case 0: return "int";
        case 1: return "float";
        default: return "string";
    }
}

std::string QuotedForLog(const std::string& text) {
    constexpr std::size_t kShown = 60;
    if (text.size() <= kShown) return "\"" + text + "\"";
    return "\"" + text.substr(0, kShown) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

std::string StoredValueForLog(const StoredValue& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&v)) return fmt::format("{}", *f);
    return QuotedForLog(std::get<std::string>(v));
}

void KeyValueStore::WrongType(const std::string& key, const char* wanted, const StoredValue& found) const {
    if (std::find(warnedKeys_.begin(), warnedKeys_.end(), key) != warnedKeys_.end()) return;
    warnedKeys_.push_back(key);
    Debug::LogWarning("Stored value " + QuotedForLog(key) + " is a " + StoredTypeName(found) + " (" + StoredValueForLog(found) +
                      "), not a " + wanted + "; using the default");
}

std::int32_t KeyValueStore::GetInt(const std::string& key, std::int32_t def) const {
    auto v = Get(key);
    if (!v) return def;
    if (auto* i = std::get_if<std::int32_t>(&*v)) return *i;
    WrongType(key, "int", *v);
    return def;
}

float KeyValueStore::GetFloat(const std::string& key, float def) const {
    auto v = Get(key);
    if (!v) return def;
    if (auto* f = std::get_if<float>(&*v)) return *f;
    WrongType(key, "float", *v);
    return def;
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& def) const {
    auto v = Get(key);
    if (!v) return def;
    if (auto* s = std::get_if<std::string>(&*v)) return *s;
    WrongType(key, "string", *v);
    return def;
}

std::optional<StoredValue> MemoryStore::Get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemoryStore::Set(const std::string& key, const StoredValue& value) { values_[key] = value; }
bool MemoryStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }
void MemoryStore::DeleteKey(const std::string& key) { values_.erase(key); }
void MemoryStore::DeleteAll() { values_.clear(); }
std::vector<std::pair<std::string, StoredValue>> MemoryStore::All() const {
    std::vector<std::pair<std::string, StoredValue>> out(values_.begin(), values_.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

namespace PlayerPrefs {
static KeyValueStore& S() { return Engine::Current().store(); }
std::int32_t GetInt(const std::string& key, std::int32_t def) { return S().GetInt(key, def); }
float GetFloat(const std::string& key, float def) { return S().GetFloat(key, def); }
std::string GetString(const std::string& key, const std::string& def) { return S().GetString(key, def); }
void SetInt(const std::string& key, std::int32_t v) { S().SetInt(key, v); }
void SetFloat(const std::string& key, float v) { S().SetFloat(key, v); }
void SetString(const std::string& key, const std::string& v) { S().SetString(key, v); }
bool HasKey(const std::string& key) { return S().HasKey(key); }
void DeleteKey(const std::string& key) { S().DeleteKey(key); }
void DeleteAll() { S().DeleteAll(); }
void Save() { S().Save(); }
}  // namespace PlayerPrefs

}  // namespace tq
