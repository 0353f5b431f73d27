/*
 * Turns colours and float lists into text for the store and back, in layers: colour, float list,
 * bytes, Base64. Each decoder returns an empty optional on bad input and passes the failure up, so
 * LoadStoredColor is the one place that logs it and puts a default colour in its place.
 */
#include "menu/color_codec.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/engine.h"
#include "engine/kv_store.h"
#include "engine/log.h"

namespace tq {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet. "=" gives -1 too, so padding in the middle of a text is refused.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string EncodeBase64(const std::vector<unsigned char>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        // Up to three bytes fill the chunk from the top, and missing ones count as zero: the
        // single byte 4 gives the sextets 1 and 0, hence "BA==".
        std::uint32_t chunk = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1) chunk |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) chunk |= bytes[i + 2];
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
        out += n > 1 ? kAlphabet[(chunk >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[chunk & 63] : '=';
    }
    return out;
}

std::optional<std::vector<unsigned char>> DecodeBase64(const std::string& text) {
    std::string body = text;
    std::size_t padding = 0;
    // At most two "=" are taken off; a third stays in the body and fails as an unknown character.
    while (!body.empty() && body.back() == '=' && padding < 2) {
        body.pop_back();
        ++padding;
    }
    // With padding the whole text comes in groups of four; without it a group may be short, but
    // never by three characters.
    if (padding > 0 && text.size() % 4 != 0) return std::nullopt;
    // A single character left over carries six bits, too few for a byte.
    if (body.size() % 4 == 1) return std::nullopt;
    std::vector<unsigned char> out;
    out.reserve(body.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : body) {
        const int s = SextetOf(c);
        if (s < 0) return std::nullopt;
        // Older bits may shift out of the top of acc, because at most the lowest 12 are still
        // needed.
        acc = (acc << 6) | static_cast<std::uint32_t>(s);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>((acc >> bits) & 0xFF));
        }
    }
    // Left-over bits must be zero, or the text was not made by an encoder.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

std::string EncodeFloatList(const std::vector<float>& values) {
    std::vector<unsigned char> bytes;
    bytes.reserve(1 + 4 * values.size());
    bytes.push_back(0);
    for (float f : values) {
        std::uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        // Shifting fixes the byte order whatever the machine's own: 1.0f is 0x3F800000 and is
        // stored as 00 00 80 3F.
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<unsigned char>((u >> (8 * k)) & 0xFF));
    }
    return EncodeBase64(bytes);
}

std::optional<std::vector<float>> DecodeFloatList(const std::string& text) {
    auto bytes = DecodeBase64(text);
    if (!bytes || bytes->empty() || (*bytes)[0] != 0) return std::nullopt;
    std::vector<float> out;
    // One to three bytes left after the last whole float are ignored. A lone type byte gives an
    // empty list, not a failure.
    for (std::size_t i = 1; i + 4 <= bytes->size(); i += 4) {
        std::uint32_t u = 0;
        for (int k = 0; k < 4; ++k) u |= static_cast<std::uint32_t>((*bytes)[i + static_cast<std::size_t>(k)]) << (8 * k);
        float f = 0;
        std::memcpy(&f, &u, sizeof f);
        out.push_back(f);
    }
    return out;
}

std::string EncodeColor(const Color& c) { return EncodeFloatList({c.r, c.g, c.b, c.a}); }

std::optional<Color> DecodeColor(const std::string& text) {
    auto floats = DecodeFloatList(text);
    // Floats past the fourth are ignored.
    if (!floats || floats->size() < 4) return std::nullopt;
    return Color{(*floats)[0], (*floats)[1], (*floats)[2], (*floats)[3]};
}

Color LoadStoredColor(Engine& engine, const std::string& key) {
    // A key that was never saved is an ordinary case, so it gives no warning.
    if (!engine.saves().HasKey(key)) return Color{0, 0, 0, 0};
    const std::string text = engine.saves().GetString(key, "");
    // A colour of NaN or infinite channels cannot be drawn: it is no colour either.
    if (auto c = DecodeColor(text); c && std::isfinite(c->r) && std::isfinite(c->g) && std::isfinite(c->b) && std::isfinite(c->a))
        return *c;
    engine.log().Warning("Stored colour " + QuotedForLog(key) + " is not a valid colour (" + QuotedForLog(text) +
                         "); using (0, 0, 0, 0)");
    return Color{0, 0, 0, 0};
}

void SaveStoredColor(Engine& engine, const std::string& key, const Color& c) { engine.saves().SetString(key, EncodeColor(c)); }

}  // namespace tq
