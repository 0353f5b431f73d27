#include "cli/lib/prefs_command.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>

#include "engine/value.h"

namespace tq::cli {

namespace {
// A write that did not commit (or a save that is not durable) is the command's failure, said with
// the reason; nothing after it claims success.
bool Written(const WriteStatus& status, std::ostream& err) {
    if (status) return true;
    err << status.message() << "\n";
    return false;
}
}  // namespace

std::string FormatStored(const StoredValue& v, bool quoteStrings) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&v)) return fmt::format("{}", *f);
    const auto& s = std::get<std::string>(v);
    return quoteStrings ? Value(s).ToText() : s;
}

int PrefsList(const KeyValueStore& store, std::ostream& out) {
    auto all = store.All();
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (all.empty()) out << "no saved values\n";
    for (const auto& [key, value] : all) out << key << " " << StoredTypeName(value) << " " << FormatStored(value, true) << "\n";
    return 0;
}

int PrefsGet(const KeyValueStore& store, const std::string& key, std::ostream& out, std::ostream& err) {
    const auto v = store.Get(key);
    if (!v) {
        err << "no saved value under \"" << key << "\"\n";
        return 1;
    }
    out << FormatStored(*v, false) << "\n";
    return 0;
}

int PrefsSet(KeyValueStore& store, const std::string& key, const std::string& type, const std::string& value,
             std::ostream& out, std::ostream& err) {
    StoredValue v;
    if (type == "int") {
        errno = 0;
        char* end = nullptr;
        const long long x = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno == ERANGE || x < -2147483648LL || x > 2147483647LL) {
            err << "not a 32-bit integer: \"" << value << "\"\n";
            return 1;
        }
        v = static_cast<std::int32_t>(x);
    } else if (type == "float") {
        char* end = nullptr;
        const float x = std::strtof(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !std::isfinite(x)) {
            err << "not a finite number: \"" << value << "\"\n";
            return 1;
        }
        v = x;
    } else if (type == "string") {
        v = value;
    } else {
        err << "unknown type \"" << type << "\": use int, float or string\n";
        return 1;
    }
    if (!Written(store.Set(key, v), err) || !Written(store.Save(), err)) return 1;
    out << key << " " << StoredTypeName(v) << " " << FormatStored(v, true) << "\n";
    return 0;
}

int PrefsDelete(KeyValueStore& store, const std::string& key, std::ostream& out, std::ostream& err) {
    if (!store.HasKey(key)) {
        err << "no saved value under \"" << key << "\"\n";
        return 1;
    }
    if (!Written(store.DeleteKey(key), err) || !Written(store.Save(), err)) return 1;
    out << "deleted " << key << "\n";
    return 0;
}

int PrefsReset(KeyValueStore& store, bool yes, const std::string& where, std::istream& in, std::ostream& out,
               std::ostream& err) {
    const std::size_t n = store.All().size();
    if (!yes) {
        out << "Delete all " << n << " saved values in " << where << "? [y/N] " << std::flush;
        std::string answer;
        std::getline(in, answer);
        if (answer != "y" && answer != "Y" && answer != "yes" && answer != "YES" && answer != "Yes") {
            err << "nothing deleted\n";
            return 1;
        }
    }
    if (!Written(store.DeleteAll(), err) || !Written(store.Save(), err)) return 1;
    out << "deleted " << n << " saved values\n";
    return 0;
}

}  // namespace tq::cli
