#include "cli/lib/play_panels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "cli/lib/play_view.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tq::play {

// ------------------------------------------------------------------ texts

// Terminal text: ASCII, one line. Common typographic characters become their ASCII forms, other
// characters outside ASCII a '?'.
std::string Plain(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            // Control characters, the newline among them, become spaces, so text with several
            // lines must be split before it comes here.
            out += (b < 0x20 || b == 0x7f) ? ' ' : static_cast<char>(b);
            ++i;
            continue;
        }
        // The lead byte tells the length of the UTF-8 sequence. A byte that cannot start one
        // counts as length 1, so the loop still moves on.
        int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        // A sequence cut off by the end of the text is shortened to the bytes there are, which
        // keeps the reads below inside the string.
        if (i + static_cast<std::size_t>(len) > s.size()) len = static_cast<int>(s.size() - i);
        // The mask keeps the payload bits of the lead byte. For E2 80 99 it leaves 2, and six bits
        // from each following byte make 0x2019, an apostrophe.
        unsigned cp = len == 1 ? b : (b & (0x7Fu >> len));
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3Fu);
        i += static_cast<std::size_t>(len);
        switch (cp) {
            case 0x2018: case 0x2019: out += '\''; break;
            case 0x201C: case 0x201D: out += '"'; break;
            case 0x2013: case 0x2014: out += '-'; break;
            case 0x2026: out += "..."; break;
            case 0x00A0: out += ' '; break;
            default: out += '?';
        }
    }
    return out;
}

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    // Gives at least one line: an empty text yields one empty line, and a newline at the end adds
    // another.
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        std::string line = Plain(std::string_view(text).substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        // Trim the spaces a line break leaves around it (" \n ").
        const auto a = line.find_first_not_of(' ');
        // A line of spaces alone has no first character to cut from and becomes empty.
        line = a == std::string::npos ? std::string() : line.substr(a, line.find_last_not_of(' ') - a + 1);
        out.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string OneLine(const std::string& text) {
    std::string out;
    for (const std::string& l : SplitLines(text)) {
        // Empty lines are skipped so that they leave no double spaces: "Buy", an empty line and
        // "250" give "Buy 250".
        if (l.empty()) continue;
        if (!out.empty()) out += ' ';
        out += l;
    }
    return out;
}

// "PaintColors" -> "Paint Colors", "music_slider" -> "music slider".
}  // namespace
std::string Humanize(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '_') {
            out += ' ';
            continue;
        }
        const bool upper = c >= 'A' && c <= 'Z';
        const char prev = i > 0 ? name[i - 1] : ' ';
        // A break goes only after a small letter or a digit, so a run of capitals stays whole:
        // "Level2Boss" becomes "Level2 Boss", "HUDPanel" is unchanged.
        if (upper && ((prev >= 'a' && prev <= 'z') || (prev >= '0' && prev <= '9'))) out += ' ';
        out += c;
    }
    return Plain(out);
}

std::string Truncate(const std::string& s, int width) {
    if (width <= 0) return "";
    if (static_cast<int>(s.size()) <= width) return s;
    // In a single column the first letter says more than a bare cut mark.
    if (width == 1) return s.substr(0, 1);
    // The mark counts toward the width: "Continue" in 5 columns becomes "Cont~".
    return s.substr(0, static_cast<std::size_t>(width - 1)) + "~";
}

namespace {

// Word wrap to `width` columns; a word longer than a line is cut.
std::vector<std::string> Wrap(const std::string& line, int width) {
    // Words are gathered in cur until the next one no longer fits; runs of spaces shrink to one.
    std::vector<std::string> out;
    std::string cur;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ') ++j;
        if (i == j) break;
        std::string word = line.substr(i, j - i);
        i = j;
        // Width must be positive here, as each round shortens the word by that much. At width 4
        // "abcdefghij" gives "abcd" and "efgh", and "ij" goes on to share a line with the next
        // word.
        while (static_cast<int>(word.size()) > width) {
            if (!cur.empty()) {
                out.push_back(cur);
                cur.clear();
            }
            out.push_back(word.substr(0, static_cast<std::size_t>(width)));
            word = word.substr(static_cast<std::size_t>(width));
        }
        if (cur.empty()) {
            cur = word;
        } else if (static_cast<int>(cur.size() + 1 + word.size()) <= width) {
            cur += ' ' + word;
        } else {
            out.push_back(cur);
            cur = word;
        }
    }
    // A line without words still gives one empty line, so it keeps its row.
    if (!cur.empty() || out.empty()) out.push_back(cur);
    return out;
}

std::string Padded(std::string s, int width) {
    if (static_cast<int>(s.size()) < width) s.append(static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

std::string Number(float v, bool whole) {
    char buf[32];
    if (whole) std::snprintf(buf, sizeof buf, "%d", static_cast<int>(std::lround(v)));
    else std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

// A short decimal: 1, 0.5, 0.25.
}  // namespace
std::string Short(double v) {
    char buf[32];
    // The two fixed decimals guarantee a point, so stripping zeros stops there: "100.00" becomes
    // "100." and then "100", not "1".
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A tiny negative value prints as "-0.00" and is stripped to "-0"; the sign is dropped.
    return s == "-0" ? "0" : s;
}

namespace {

std::string Meter(float fraction, char full, char empty, int cells) {
    // A non-finite fraction counts as empty, and the clamp keeps both string lengths below from
    // going negative.
    const float f = std::clamp(std::isfinite(fraction) ? fraction : 0.0f, 0.0f, 1.0f);
    // Halves round up: 0.25 of 10 cells is 2.5 and fills 3.
    const int n = static_cast<int>(std::lround(f * static_cast<float>(cells)));
    return std::string(static_cast<std::size_t>(n), full) + std::string(static_cast<std::size_t>(cells - n), empty);
}

// ------------------------------------------------------------------ what a canvas shows

template <typename T>
T* Live(const SceneObject& o) {
    T* c = o.ComponentOn<T>();
    return c != nullptr && c->enabled() ? c : nullptr;
}

bool IsPicture(const SceneObject& o) {
    const Image* im = Live<Image>(o);
    return im != nullptr && !im->sprite.empty() && im->color.a > 0;
}

// The texts of an object and the objects under it (not those of other canvases or buttons), and
// whether a picture shows among them.
void Texts(const SceneObject& o, bool root, std::vector<std::string>& out, bool& marked) {
    if (!o.activeInTree()) return;
    if (!root && (o.ComponentOn<Canvas>() != nullptr || o.ComponentOn<Button>() != nullptr)) return;
    if (const Text* t = Live<Text>(o); t != nullptr && !Blank(t->text)) out.push_back(OneLine(t->text));
    else if (!root && IsPicture(o)) {
        const std::string& sprite = Live<Image>(o)->sprite;
        const std::string word = IconWord(sprite);
        if (!word.empty()) out.push_back(word);
        else if (!LabelPicture(sprite)) marked = true;
    }
    for (const auto& child : o.children()) Texts(*child, false, out, marked);
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!s.empty()) s += ' ';
        s += p;
    }
    return s;
}

// A control's label: its own text, then the texts under it ("Buy: 250"); its name without any.
std::string LabelOf(const SceneObject& o, bool& marked) {
    std::string own;
    if (const Text* t = Live<Text>(o); t != nullptr && !Blank(t->text)) own = OneLine(t->text);
    std::vector<std::string> parts;
    for (const auto& c : o.children()) Texts(*c, false, parts, marked);
    const std::string rest = Joined(parts);
    if (own.empty()) return rest.empty() ? Humanize(o.name) : rest;
    return rest.empty() ? own : own + ": " + rest;
}

// A fill bar: a picture whose children are at most one label, with a label ("Engine"), a fill below
// full or a bar's sprite. Other pictures are icons said by their word, or decoration left out.
bool IsBar(const SceneObject& o) {
    if (!IsPicture(o) || o.ComponentOn<Text>() != nullptr) return false;
    int labels = 0;
    for (const auto& c : o.children()) {
        if (!c->children().empty() || c->ComponentOn<Button>() != nullptr || c->ComponentOn<Text>() == nullptr) return false;
        ++labels;
    }
    const Image* im = o.ComponentOn<Image>();
    return labels == 1 || (labels == 0 && (im->fillFraction < 1 || im->sprite.find("bar") != std::string::npos));
}

// A text that is a number or an amount: "1,250", "=10", "3 / 5", "x2".
bool Numeric(const std::string& s) {
    bool digit = false;
    for (char c : s) {
        // At least one digit is needed, so "--" is not a number, while "Level 3" fails on its
        // letters.
        if (c >= '0' && c <= '9') digit = true;
        else if (std::string_view(",.+-x/=: %").find(c) == std::string_view::npos) return false;
    }
    return digit;
}

// Names that say nothing about what a number counts.
bool GenericName(const std::string& name) {
    static const char* const kGeneric[] = {"text", "amount", "value", "count", "label", "number", "price", "current", "total", "cost"};
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* g : kGeneric)
        if (lower == g) return true;
    // rfind at position 0 is a prefix test, so "Text (1)" and "TextMesh" count as generic too.
    return lower.empty() || lower.rfind("text", 0) == 0 || lower.rfind("game object", 0) == 0;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Lines that belong together said on one: a row of icons and texts ("cherry cherry cherry =10 coin"),
// a label and its amount ("Coins 300").
bool OneRow(const std::vector<Item>& items, std::size_t from) {
    const std::size_t n = items.size() - from;
    // A lone line needs no joining, and more than eight are taken for a list rather than a row.
    if (n < 2 || n > 8) return false;
    bool icon = false;
    std::size_t width = 0;
    for (std::size_t i = from; i < items.size(); ++i) {
        // One control, bar or piece of a multi-line text keeps the whole range apart, because
        // joining would lose its separate item.
        if (items[i].kind != ItemKind::Text || !items[i].oneLine || items[i].text.empty()) return false;
        icon = icon || items[i].icon;
        width += items[i].text.size() + 1;
    }
    // The row must fit 48 columns, counting a space after each piece. "Coins" and "300" join as
    // label and amount; "Daily" and "Reward" stay apart, as do "3" and "5", unless an icon is
    // among them.
    return width <= 48 && (icon || (n == 2 && Numeric(items.back().text) && !Numeric(items[from].text)));
}

void JoinRow(std::vector<Item>& items, std::size_t from) {
    // Copied before the resize below destroys the original; the row keeps the first item's group.
    Item row = items[from];
    for (std::size_t i = from + 1; i < items.size(); ++i) row.text += " " + items[i].text;
    // A joined row no longer counts as an icon, so JoinIconAmounts does not add a further number
    // to it.
    row.icon = false;
    items.resize(from);
    items.push_back(row);
}

// An icon followed by its amount says both on one line: "gold 50".
void JoinIconAmounts(std::vector<Item>& items, std::size_t from) {
    // Comparing i + 1 with the size avoids an unsigned wrap when the list is empty.
    for (std::size_t i = from; i + 1 < items.size(); ++i)
        if (items[i].icon && items[i + 1].kind == ItemKind::Text && !items[i + 1].icon && items[i + 1].oneLine &&
            Numeric(items[i + 1].text)) {
            items[i].text += " " + items[i + 1].text;
            // Clearing the flag ends the pairing: "gold", "50", "20" become "gold 50" and "20".
            items[i].icon = false;
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
}

}  // namespace
void Collect(const SceneObject& o, bool root, std::vector<Item>& items, const Words& words) {
    if (!o.activeInTree()) return;
    if (!root && o.ComponentOn<Canvas>() != nullptr) return;  // a canvas of its own, drawn apart
    if (words.said.count(&o) != 0) return;
    Item it;
    it.group = o.parent();
    if (const auto line = words.lines.find(&o); line != words.lines.end()) {
        it.text = Plain(line->second);
        items.push_back(it);
        return;
    }
    if (Button* b = Live<Button>(o)) {
        it.kind = ItemKind::Button;
        it.text = LabelOf(o, it.marked);
        it.target = b;
        it.interactable = b->CanPress();
        items.push_back(it);
        return;
    }
    if (Slider* s = Live<Slider>(o)) {
        it.kind = ItemKind::Slider;
        it.text = LabelOf(o, it.marked);
        it.target = s;
        it.interactable = s->interactable;
        it.value = s->GetValue();
        it.min = s->minValue;
        it.max = s->maxValue;
        it.whole = s->integersOnly;
        items.push_back(it);
        return;
    }
    if (Scrollbar* s = Live<Scrollbar>(o)) {
        it.kind = ItemKind::Scrollbar;
        it.text = LabelOf(o, it.marked);
        it.target = s;
        it.value = s->GetValue();
        items.push_back(it);
        return;
    }
    if (const Text* t = Live<Text>(o); t != nullptr && !Blank(t->text)) {
        std::vector<std::string> lines = SplitLines(t->text);
        it.oneLine = lines.size() == 1;
        // A bare number says what it counts by its object's name ("Coins" 0 -> "coins 0").
        if (it.oneLine && Numeric(lines[0]) && !GenericName(o.name)) lines[0] = Lower(Humanize(o.name)) + " " + lines[0];
        for (const std::string& line : lines) {
            it.text = line;
            items.push_back(it);
        }
    } else if (!root && IsBar(o)) {
        it.kind = ItemKind::Bar;
        bool unused = false;
        std::vector<std::string> parts;
        for (const auto& c : o.children()) Texts(*c, false, parts, unused);
        it.text = Joined(parts);
        it.value = o.ComponentOn<Image>()->fillFraction;
        items.push_back(it);
        return;
    } else if (!root && IsPicture(o) && !IconWord(Live<Image>(o)->sprite).empty()) {
        it.text = IconWord(Live<Image>(o)->sprite);
        it.icon = true;
        items.push_back(it);
    }
    const std::size_t from = items.size();
    for (const auto& child : o.children()) Collect(*child, false, items, words);
    if (!root && Live<Text>(o) == nullptr && OneRow(items, from)) JoinRow(items, from);
    JoinIconAmounts(items, from);
}

// ------------------------------------------------------------------ laying a canvas out

// Lays a canvas's items out in lines of at most `width` columns. Buttons of one parent flow along
// shared lines; when several parents hold buttons, each one's line starts with its name.
std::vector<Line> Flow(const std::vector<Item>& items, const SceneObject* canvasObject, int width) {
    std::map<const SceneObject*, int> buttonsOf;
    for (const Item& it : items)
        if (it.kind == ItemKind::Button && it.group != canvasObject) ++buttonsOf[it.group];
    int groups = 0;
    for (const auto& [group, n] : buttonsOf)
        if (n >= 2 && Live<Text>(*group) == nullptr) ++groups;
    // Labels of consecutive bars and sliders line up (bars step in by a slider's key when both meet).
    std::vector<int> labelWidth(items.size(), 0), barIndent(items.size(), 0);
    for (std::size_t i = 0; i < items.size();) {
        std::size_t j = i;
        int w = 0;
        bool sliders = false;
        for (; j < items.size() && items[j].kind != ItemKind::Text && items[j].kind != ItemKind::Button; ++j) {
            w = std::max(w, static_cast<int>(items[j].text.size()));
            sliders = sliders || items[j].kind != ItemKind::Bar;
        }
        for (std::size_t k = i; k < j; ++k) {
            labelWidth[k] = w;
            barIndent[k] = sliders ? 4 : 0;
        }
        i = j == i ? i + 1 : j;
    }
    std::vector<Line> lines;
    Line cur;
    bool buttons = false;
    const SceneObject* group = nullptr;
    int indent = 0;
    auto flush = [&] {
        if (!cur.segs.empty()) lines.push_back(cur);
        cur = Line();
        buttons = false;
    };
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const Item& it = items[static_cast<std::size_t>(i)];
        switch (it.kind) {
            case ItemKind::Text:
                flush();
                for (std::string& piece : Wrap(it.text, width)) {
                    Line l;
                    l.Add(0, std::move(piece), 0, -1);
                    lines.push_back(std::move(l));
                }
                break;
            case ItemKind::Bar: {
                flush();
                const std::string meter = "[" + Meter(it.value, '#', '-', 10) + "]";
                const int indent = barIndent[static_cast<std::size_t>(i)];
                const int room = width - indent - static_cast<int>(meter.size()) - 1;
                const std::string label = Padded(Truncate(it.text, room), std::min(room, labelWidth[static_cast<std::size_t>(i)]));
                cur.Add(indent, label.empty() ? meter : label + " " + meter, 0, -1);
                flush();
                break;
            }
            case ItemKind::Slider:
            case ItemKind::Scrollbar: {
                flush();
                const float span = it.max - it.min;
                const float fraction = span > 0 ? (it.value - it.min) / span : 0;
                const std::string tail = " <" + Meter(fraction, '=', '-', 10) + "> " + Number(it.value, it.whole);
                const std::string label = Truncate(it.text, width - 4 - static_cast<int>(tail.size()));
                cur.Add(0, "[ ] " + Padded(label, std::min(labelWidth[static_cast<std::size_t>(i)], width - 4 - static_cast<int>(tail.size()))) + tail, 0, i);
                flush();
                break;
            }
            case ItemKind::Button: {
                const std::string cell = "[ ] " + Truncate(it.text, width - 4 - indent) + (it.marked ? " *" : "");
                const bool sameLine = buttons && it.group == group && cur.width + 2 + static_cast<int>(cell.size()) <= width;
                if (!sameLine) {
                    const bool continuing = buttons && it.group == group;
                    flush();
                    if (!continuing) {
                        indent = 0;
                        const bool labelled = groups >= 2 && it.group != nullptr && it.group != canvasObject &&
                                              buttonsOf[it.group] >= 2 && Live<Text>(*it.group) == nullptr;
                        if (labelled) {
                            const std::string name = Humanize(it.group->name) + ":";
                            if (static_cast<int>(name.size()) + 10 <= width) {
                                cur.Add(0, name, kDim, -1);
                                indent = static_cast<int>(name.size()) + 1;
                            }
                        }
                    }
                    const std::string fitted = "[ ] " + Truncate(it.text, width - 4 - indent - (it.marked ? 2 : 0)) + (it.marked ? " *" : "");
                    cur.Add(indent, fitted, 0, i);
                } else {
                    cur.Add(cur.width + 2, cell, 0, i);
                }
                buttons = true;
                group = it.group;
                break;
            }
        }
    }
    flush();
    return lines;
}

}  // namespace tq::play
