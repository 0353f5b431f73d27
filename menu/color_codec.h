#pragma once
// The stored form of colours and small float lists: the standard Base64 text of one type byte 0
// (a float list) followed by each float as a 32-bit IEEE value in little-endian byte order.
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"

namespace tq {

class Engine;

std::string EncodeBase64(const std::vector<unsigned char>& bytes);
// Standard alphabet; the "=" padding may be left off. Empty when the text is not valid Base64.
std::optional<std::vector<unsigned char>> DecodeBase64(const std::string& text);

std::string EncodeFloatList(const std::vector<float>& values);
// The floats of an encoded list; empty when the text is not valid Base64 or not a float list.
std::optional<std::vector<float>> DecodeFloatList(const std::string& text);

std::string EncodeColor(const Color& c);
// The colour of an encoded text; none when it is not valid Base64 or holds fewer than four floats.
std::optional<Color> DecodeColor(const std::string& text);

// The colour stored under key: (0, 0, 0, 0) when the key is absent, and also, with a warning in the
// log naming the key, when the stored text is not a valid colour.
Color LoadStoredColor(Engine& engine, const std::string& key);
void SaveStoredColor(Engine& engine, const std::string& key, const Color& c);

}  // namespace tq
