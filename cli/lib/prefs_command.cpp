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

// The length of the UTF-8 character at s[i] (1 to 4), or 0 when the bytes there are not one.
std::size_t CharLength(const std::string& s, std::size_t i) {
    const auto at = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const unsigned c = at(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;  // the second byte's range (narrower where shorter forms or surrogates lie)
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

// Text as it can be shown on a terminal without the terminal acting on it: control characters
// (C0, DEL and C1) written \n, \t, \r or \u00XX, bytes that are no UTF-8 character \xNN, and a
// backslash doubled; in quotes, a double quote escaped too.
std::string Escaped(const std::string& s, bool quoted) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = CharLength(s, i);
        if (n == 0) {
            out += fmt::format("\\x{:02x}", c);
            ++i;
            continue;
        }
        // The code point of a one- or two-byte character, to find the control characters.
        const unsigned code = n == 1 ? c : n == 2 ? ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu) : 0x800;
        if (code == '\n') {
            out += "\\n";
        } else if (code == '\t') {
            out += "\\t";
        } else if (code == '\r') {
            out += "\\r";
        } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            out += fmt::format("\\u{:04x}", code);
        } else if (code == '\\' || (quoted && code == '"')) {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            out.append(s, i, n);
        }
        i += n;
    }
    return out;
}

// A key as list shows it: as it is, or in double quotes (escaped) when it holds a space or
// anything that would need escaping, or is empty.
std::string ShownKey(const std::string& key) {
    bool plain = !key.empty();
    for (char c : key) plain = plain && c != ' ' && c != '"';
    if (plain && Escaped(key, false) == key) return key;
    return "\"" + Escaped(key, true) + "\"";
}

}  // namespace

std::string FormatStored(const StoredValue& v, bool quoteStrings) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&v)) return fmt::format("{}", *f);
    const auto& s = std::get<std::string>(v);
    return quoteStrings ? "\"" + Escaped(s, true) + "\"" : Escaped(s, false);
}

int PrefsList(const KeyValueStore& store, std::ostream& out) {
    auto all = store.All();
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (all.empty()) out << "no saved values\n";
    for (const auto& [key, value] : all)
        out << ShownKey(key) << " " << StoredTypeName(value) << " " << FormatStored(value, true) << "\n";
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
            return 2;
        }
        v = static_cast<std::int32_t>(x);
    } else if (type == "float") {
        char* end = nullptr;
        const float x = std::strtof(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !std::isfinite(x)) {
            err << "not a finite number: \"" << value << "\"\n";
            return 2;
        }
        v = x;
    } else if (type == "string") {
        v = value;
    } else {
        err << "unknown type \"" << type << "\": use int, float or string\n";
        return 2;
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
