#include "cli/lib/play_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/data_manager.h"
#include "cli/lib/play_hud.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay/car_controller.h"

namespace tq::play {

// ------------------------------------------------------------------ grid

Grid::Grid(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)), cells_(static_cast<std::size_t>(width_ * height_)) {}

void Grid::Put(int col, int row, char ch, std::uint8_t attr) {
    if (!Inside(col, row)) return;
    Cell& c = cells_[static_cast<std::size_t>(row * width_ + col)];
    c.ch = ch;
    c.attr = attr;
}

void Grid::Write(int col, int row, std::string_view text, std::uint8_t attr, int limit) {
    const int n = std::min(static_cast<int>(text.size()), limit);
    for (int i = 0; i < n; ++i) Put(col + i, row, text[static_cast<std::size_t>(i)], attr);
}

void Grid::AddAttr(const Rect& r, std::uint8_t attr) {
    for (int y = r.row; y < r.bottom(); ++y)
        for (int x = r.col; x < r.right(); ++x)
            if (Inside(x, y)) cells_[static_cast<std::size_t>(y * width_ + x)].attr |= attr;
}

void Grid::Fill(const Rect& r, char ch, std::uint8_t attr) {
    for (int y = r.row; y < r.bottom(); ++y)
        for (int x = r.col; x < r.right(); ++x) Put(x, y, ch, attr);
}

void Grid::Frame(const Rect& r, std::string_view title, std::uint8_t attr) {
    if (r.width < 2 || r.height < 2) return;
    for (int x = r.col + 1; x < r.right() - 1; ++x) {
        Put(x, r.row, '-', attr);
        Put(x, r.bottom() - 1, '-', attr);
    }
    for (int y = r.row + 1; y < r.bottom() - 1; ++y) {
        Put(r.col, y, '|', attr);
        Put(r.right() - 1, y, '|', attr);
    }
    Put(r.col, r.row, '+', attr);
    Put(r.right() - 1, r.row, '+', attr);
    Put(r.col, r.bottom() - 1, '+', attr);
    Put(r.right() - 1, r.bottom() - 1, '+', attr);
    if (!title.empty() && static_cast<int>(title.size()) + 6 <= r.width) {
        Write(r.col + 2, r.row, " ", attr);
        Write(r.col + 3, r.row, title, attr | kBold);
        Write(r.col + 3 + static_cast<int>(title.size()), r.row, " ", attr);
    }
}

std::string Grid::Text() const {
    std::string out;
    for (int y = 0; y < height_; ++y) {
        std::string line;
        for (int x = 0; x < width_; ++x) line += at(x, y).ch;
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    }
    return out;
}

const Control* View::Focused() const {
    for (const Control& c : controls)
        if (c.target && c.target.get() == focus.get()) return &c;
    return nullptr;
}

const Control* View::ByHotkey(char key) const {
    if (key == 0) return nullptr;
    for (const Control& c : controls)
        if (c.hotkey == key) return &c;
    return nullptr;
}

const std::vector<std::string>& HelpLines() {
    static const std::vector<std::string> lines = {
        "1-9 0 b c e ...   press the button (or pick the slider) with that key",
        "Tab / Shift-Tab   move the focus; Enter presses the focused button",
        "arrows            move the focus; left/right change a focused slider",
        "arrows or W A S D drive: throttle, brake and reverse, steer",
        "space             handbrake",
        "t                 hold the throttle down until t again",
        "Esc               back (a Back, Close, No, Resume or Pause button;",
        "                  else pause the level or step back in the menu)",
        "Esc or x          close a full-screen ad (a rewarded one pays nothing)",
        "+ / -             zoom the map in / out",
        "?                 this help (any key closes it)",
        "q or Ctrl-C       save and quit",
    };
    return lines;
}

namespace {

// ------------------------------------------------------------------ texts

// Terminal text: ASCII, one line. Common typographic characters become their ASCII forms, other
// characters outside ASCII a '?'.
std::string Plain(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += (b < 0x20 || b == 0x7f) ? ' ' : static_cast<char>(b);
            ++i;
            continue;
        }
        int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        if (i + static_cast<std::size_t>(len) > s.size()) len = static_cast<int>(s.size() - i);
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

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        std::string line = Plain(std::string_view(text).substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        // Trim the spaces a line break leaves around it (" \n ").
        const auto a = line.find_first_not_of(' ');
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
        if (l.empty()) continue;
        if (!out.empty()) out += ' ';
        out += l;
    }
    return out;
}

// "PaintColors" -> "Paint Colors", "music_slider" -> "music slider".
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
        if (upper && ((prev >= 'a' && prev <= 'z') || (prev >= '0' && prev <= '9'))) out += ' ';
        out += c;
    }
    return Plain(out);
}

std::string Truncate(const std::string& s, int width) {
    if (width <= 0) return "";
    if (static_cast<int>(s.size()) <= width) return s;
    if (width == 1) return s.substr(0, 1);
    return s.substr(0, static_cast<std::size_t>(width - 1)) + "~";
}

// Word wrap to `width` columns; a word longer than a line is cut.
std::vector<std::string> Wrap(const std::string& line, int width) {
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
std::string Short(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string Meter(float fraction, char full, char empty, int cells) {
    const float f = std::clamp(std::isfinite(fraction) ? fraction : 0.0f, 0.0f, 1.0f);
    const int n = static_cast<int>(std::lround(f * static_cast<float>(cells)));
    return std::string(static_cast<std::size_t>(n), full) + std::string(static_cast<std::size_t>(cells - n), empty);
}

// ------------------------------------------------------------------ what a canvas shows

enum class ItemKind { Text, Button, Slider, Scrollbar, Bar };

struct Item {
    ItemKind kind = ItemKind::Text;
    std::string text;
    const GameObject* group = nullptr;  // the parent object: buttons of one parent share lines
    Component* target = nullptr;
    bool interactable = true;
    bool marked = false;  // a picture on show inside the button (a selection highlight)
    float value = 0, min = 0, max = 1;
    bool whole = false;
};

template <typename T>
T* Live(const GameObject& o) {
    T* c = o.ComponentOn<T>();
    return c != nullptr && c->enabled() ? c : nullptr;
}

bool IsPicture(const GameObject& o) {
    const Image* im = Live<Image>(o);
    return im != nullptr && !im->sprite.empty() && im->color.a > 0;
}

// The texts of an object and the objects under it (not those of other canvases or buttons), and
// whether a picture shows among them.
void Texts(const GameObject& o, bool root, std::vector<std::string>& out, bool& marked) {
    if (!o.activeInTree()) return;
    if (!root && (o.ComponentOn<Canvas>() != nullptr || o.ComponentOn<Button>() != nullptr)) return;
    if (const Text* t = Live<Text>(o); t != nullptr && !Blank(t->text)) out.push_back(OneLine(t->text));
    else if (!root && IsPicture(o)) marked = true;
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
std::string LabelOf(const GameObject& o, bool& marked) {
    std::string own;
    if (const Text* t = Live<Text>(o); t != nullptr && !Blank(t->text)) own = OneLine(t->text);
    std::vector<std::string> parts;
    for (const auto& c : o.children()) Texts(*c, false, parts, marked);
    const std::string rest = Joined(parts);
    if (own.empty()) return rest.empty() ? Humanize(o.name) : rest;
    return rest.empty() ? own : own + ": " + rest;
}

// A fill bar: a picture whose children are at most one label.
bool IsBar(const GameObject& o) {
    if (!IsPicture(o) || o.ComponentOn<Text>() != nullptr) return false;
    int labels = 0;
    for (const auto& c : o.children()) {
        if (!c->children().empty() || c->ComponentOn<Button>() != nullptr || c->ComponentOn<Text>() == nullptr) return false;
        ++labels;
    }
    return labels <= 1;
}

void Collect(const GameObject& o, bool root, std::vector<Item>& items) {
    if (!o.activeInTree()) return;
    if (!root && o.ComponentOn<Canvas>() != nullptr) return;  // a canvas of its own, drawn apart
    Item it;
    it.group = o.parent();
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
        it.whole = s->wholeNumbers;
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
        for (const std::string& line : SplitLines(t->text)) {
            it.text = line;
            items.push_back(it);
        }
    } else if (!root && IsBar(o)) {
        it.kind = ItemKind::Bar;
        bool unused = false;
        std::vector<std::string> parts;
        for (const auto& c : o.children()) Texts(*c, false, parts, unused);
        it.text = Joined(parts);
        it.value = o.ComponentOn<Image>()->fillAmount;
        items.push_back(it);
        return;
    }
    for (const auto& child : o.children()) Collect(*child, false, items);
}

// ------------------------------------------------------------------ laying a canvas out

struct Seg {
    int col = 0;
    std::string text;
    std::uint8_t attr = 0;
    int item = -1;  // the control's item
};

struct Line {
    std::vector<Seg> segs;
    int width = 0;
    void Add(int col, std::string text, std::uint8_t attr, int item) {
        width = std::max(width, col + static_cast<int>(text.size()));
        segs.push_back({col, std::move(text), attr, item});
    }
};

// Lays a canvas's items out in lines of at most `width` columns. Buttons of one parent flow along
// shared lines; when several parents hold buttons, each one's line starts with its name.
std::vector<Line> Flow(const std::vector<Item>& items, const GameObject* canvasObject, int width) {
    std::map<const GameObject*, int> buttonsOf;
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
    const GameObject* group = nullptr;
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

// ------------------------------------------------------------------ the screen

struct CanvasView {
    Canvas* canvas = nullptr;
    std::vector<Item> items;
    bool overlay = false;
};

bool AncestorCanvasesShown(const Canvas& c) {
    for (const GameObject* p = c.gameObject().parent(); p != nullptr; p = p->parent())
        if (const Canvas* up = p->ComponentOn<Canvas>(); up != nullptr && !up->enabled()) return false;
    return true;
}

std::vector<Canvas*> ShownCanvases(Engine& engine) {
    std::vector<Canvas*> out;
    for (Component* c : engine.FindComponents(Registry::Of<Canvas>(), false)) {
        auto* canvas = static_cast<Canvas*>(c);
        if (IsPanelShown(canvas) && AncestorCanvasesShown(*canvas)) out.push_back(canvas);
    }
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->drawOrder < b->drawOrder; });
    return out;
}

Vec2 SizeOf(const Canvas& c) {
    const LayoutRect* r = c.ComponentOn<LayoutRect>();
    return r != nullptr ? r->size : Vec2(0, 0);
}

std::string StatusLine(Engine& engine, const ViewState& state) {
    std::string s = " ";
    const Scene* scene = engine.ActiveScene();
    s += scene != nullptr ? scene->name() : "-";
    const DataManager* data = DataManager::GetInstance();
    s += " | coins " + (data != nullptr ? std::to_string(data->Coins()) : std::string("-"));
    s += " | time x" + Short(engine.time().timeScale);
    s += " | " + std::to_string(static_cast<int>(std::lround(state.fps))) + " fps";
    if (const CarController* car = FindComponent<CarController>(); car != nullptr)
        s += " | " + std::to_string(static_cast<int>(std::lround(car->CurrentSpeed()))) + " km/h";
    if (engine.IsPaused()) s += " | app paused";
    return s;
}

Rect CornerRect(const Rect& area, Corner corner, int w, int h) {
    const int left = area.col, right = area.right() - w, midX = area.col + (area.width - w) / 2;
    const int top = area.row, bottom = area.bottom() - h, midY = area.row + (area.height - h) / 2;
    switch (corner) {
        case Corner::Top: return {midX, top, w, h};
        case Corner::Bottom: return {midX, bottom, w, h};
        case Corner::TopLeft: return {left, top, w, h};
        case Corner::TopRight: return {right, top, w, h};
        case Corner::BottomLeft: return {left, bottom, w, h};
        case Corner::BottomRight: return {right, bottom, w, h};
        case Corner::Center: return {midX, midY, w, h};
    }
    return {midX, bottom, w, h};
}

Rect BannerRect(const Rect& area, const AdBanner& b) { return CornerRect(area, b.corner, b.large ? 30 : 24, b.large ? 7 : 3); }

// Canvases written over the world keep to this width, so that lines stay readable on a wide screen.
constexpr int kStackWidth = 78;

void Centered(Grid& g, const Rect& r, int row, const std::string& text, std::uint8_t attr = 0) {
    const std::string t = Truncate(text, r.width - 2);
    g.Write(r.col + (r.width - static_cast<int>(t.size())) / 2, row, t, attr);
}

}  // namespace

View BuildView(Engine& engine, const ViewState& state) {
    View view;
    view.grid = Grid(state.width, state.height);
    Grid& g = view.grid;
    if (state.width < kMinWidth || state.height < kMinHeight) {
        view.tooSmall = true;
        const std::string a = "Torquelle needs a terminal of at least " + std::to_string(kMinWidth) + "x" + std::to_string(kMinHeight);
        const std::string b = "(this one is " + std::to_string(state.width) + "x" + std::to_string(state.height) + "); q quits";
        const Rect all{0, 0, state.width, state.height};
        Centered(g, all, state.height / 2 - 1, a);
        Centered(g, all, state.height / 2, b);
        return view;
    }
    const Rect area{0, 1, state.width, state.height - 1};

    DrawWorld(engine, g, area, ZoomFor(state, engine));
    DrawHud(engine, g, area, state.stickyThrottle);

    // Boxes drawn so far, with the index of the first control drawn after each: a control is
    // hidden by any box drawn after it.
    struct Box {
        Rect rect;
        std::size_t controlsBefore;
    };
    std::vector<Box> boxes;
    std::vector<Canvas*> canvasOfLayer;

    // The UI.
    std::vector<CanvasView> canvases;
    // The reference size is the largest canvas on show. One without a size fills the screen, and
    // counts at the usual screen size: else a strip shown with it (a top bar over the lucky wheel)
    // would be the largest, pass for a full-screen canvas and take everything under it out of reach.
    constexpr float kScreenW = 1280, kScreenH = 720;
    float refW = 0, refH = 0;
    for (Canvas* c : ShownCanvases(engine)) {
        CanvasView cv;
        cv.canvas = c;
        Collect(c->gameObject(), true, cv.items);
        if (cv.items.empty()) continue;
        const Vec2 size = SizeOf(*c);
        const bool sized = size.x > 0 && size.y > 0;
        refW = std::max(refW, sized ? size.x : kScreenW);
        refH = std::max(refH, sized ? size.y : kScreenH);
        canvases.push_back(std::move(cv));
    }
    // Banners take the rows at their edge from the canvases written over the world.
    int stackTop = area.row, stackBottom = area.bottom();
    for (const AdBanner& b : state.ads.banners) {
        const Rect r = BannerRect(area, b);
        if (b.corner == Corner::Top || b.corner == Corner::TopLeft || b.corner == Corner::TopRight) stackTop = std::max(stackTop, r.bottom());
        if (b.corner == Corner::Bottom || b.corner == Corner::BottomLeft || b.corner == Corner::BottomRight) stackBottom = std::min(stackBottom, r.row);
    }
    int stackRow = stackTop;
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        CanvasView& cv = canvases[i];
        const Vec2 size = SizeOf(*cv.canvas);
        const bool bar = size.y > 0 && size.y * 6 <= refH && size.x >= refW * 0.75f;
        cv.overlay = i > 0 && !bar;
        const int layer = static_cast<int>(canvasOfLayer.size());
        canvasOfLayer.push_back(cv.canvas);
        const GameObject* object = &cv.canvas->gameObject();

        int originCol = 0, originRow = 0, maxRows = 0, innerWidth = 0;
        std::vector<Line> lines;
        if (cv.overlay) {
            lines = Flow(cv.items, object, area.width - 6);
            const std::string title = Humanize(object->name);
            int w = static_cast<int>(title.size()) + 6;
            for (const Line& l : lines) w = std::max(w, l.width + 4);
            w = std::min(w, area.width);
            const int h = std::min(static_cast<int>(lines.size()) + 2, area.height);
            const Rect r{area.col + (area.width - w) / 2, area.row + (area.height - h) / 2, w, h};
            // A full-screen canvas covers all under it: that stays in sight, dimmed, out of reach.
            const bool full = size.x <= 0 || size.y <= 0 || (size.x >= refW * 0.9f && size.y >= refH * 0.9f);
            if (full) {
                g.AddAttr(area, kDim);
                boxes.push_back({area, view.controls.size()});
            }
            g.Fill(r, ' ');
            g.Frame(r, title);
            boxes.push_back({r, view.controls.size()});
            originCol = r.col + 2;
            originRow = r.row + 1;
            maxRows = h - 2;
            innerWidth = w - 4;
        } else {
            if (stackRow > stackTop) ++stackRow;  // a blank line between stacked canvases
            innerWidth = std::min(area.width - 2, kStackWidth);
            lines = Flow(cv.items, object, innerWidth);
            originCol = area.col + 1;
            originRow = stackRow;
            maxRows = stackBottom - stackRow;
            stackRow += std::min(static_cast<int>(lines.size()), std::max(0, maxRows));
        }
        for (int li = 0; li < static_cast<int>(lines.size()) && li < maxRows; ++li) {
            const int row = originRow + li;
            for (const Seg& seg : lines[static_cast<std::size_t>(li)].segs) {
                const int col = originCol + seg.col;
                // Written text covers the map under it, a space of margin on each side.
                if (!cv.overlay) g.Fill({col - 1, row, static_cast<int>(seg.text.size()) + 2, 1}, ' ');
                g.Write(col, row, seg.text, seg.attr, innerWidth - seg.col);
                if (seg.item < 0) continue;
                const Item& it = cv.items[static_cast<std::size_t>(seg.item)];
                Control c;
                c.kind = it.kind == ItemKind::Button ? ControlKind::Button
                         : it.kind == ItemKind::Slider ? ControlKind::Slider
                                                       : ControlKind::Scrollbar;
                c.target = it.target;
                c.label = it.text;
                c.rect = {col, row, std::min(static_cast<int>(seg.text.size()), innerWidth - seg.col), 1};
                c.interactable = it.interactable;
                c.layer = layer;
                view.controls.push_back(c);
            }
        }
    }

    // Ads: banners at their corners, a full-screen ad over the whole screen.
    for (const AdBanner& b : state.ads.banners) {
        const Rect r = BannerRect(area, b);
        g.Fill(r, ' ');
        g.Frame(r, "", kBold);
        if (b.large) {
            Centered(g, r, r.row + 2, "AD", kBold);
            Centered(g, r, r.row + 3, b.kind);
        } else {
            Centered(g, r, r.row + 1, "AD  " + b.kind, kBold);
        }
        boxes.push_back({r, view.controls.size()});
    }
    if (state.ads.screen) {
        const AdScreen& ad = *state.ads.screen;
        view.adScreen = true;
        g.Fill(area, ' ');
        g.Frame(area, "Advertisement", kBold);
        const int mid = area.row + area.height / 2;
        Centered(g, area, mid - 3, "ADVERTISEMENT", kBold);
        Centered(g, area, mid - 1, ad.kind, kBold);
        if (!ad.label.empty()) Centered(g, area, mid, ad.label, kDim);
        const int left = static_cast<int>(std::ceil(std::max(0.0, ad.secondsLeft - 1e-6)));
        Centered(g, area, mid + 1, "closes in " + std::to_string(left) + " s");
        Centered(g, area, mid + 3, ad.rewarded ? "Esc or x: close now (closing early forfeits the reward)" : "Esc or x: close now", kDim);
        boxes.push_back({area, view.controls.size()});
    }

    // The help box.
    if (state.help) {
        const auto& lines = HelpLines();
        int w = 0;
        for (const auto& l : lines) w = std::max(w, static_cast<int>(l.size()) + 4);
        w = std::min(w, area.width);
        const int h = std::min(static_cast<int>(lines.size()) + 2, area.height);
        const Rect r{area.col + (area.width - w) / 2, area.row + (area.height - h) / 2, w, h};
        g.Fill(r, ' ');
        g.Frame(r, "Keys", kBold);
        for (int i = 0; i + 2 < h; ++i) g.Write(r.col + 2, r.row + 1 + i, lines[static_cast<std::size_t>(i)], 0, w - 4);
        boxes.push_back({r, view.controls.size()});
    }

    // What stays visible, the hotkeys (top canvas first), and the focus.
    for (std::size_t i = 0; i < view.controls.size(); ++i) {
        Control& c = view.controls[i];
        for (const Box& b : boxes)
            if (b.controlsBefore > i && b.rect.Intersects(c.rect)) c.visible = false;
    }
    std::vector<Control*> order;
    for (Control& c : view.controls) order.push_back(&c);
    std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) { return a->layer > b->layer; });
    static constexpr std::string_view kKeys = "1234567890bcefghijklmnoprtuvxyzBCEFGHIJKLMNOPRTUVXYZ";
    std::size_t next = 0;
    for (Control* c : order)
        if (c->visible && c->interactable && next < kKeys.size()) c->hotkey = kKeys[next++];

    int topLayer = -1;
    for (const Control& c : view.controls)
        if (c.visible && c.interactable) topLayer = std::max(topLayer, c.layer);
    view.topCanvas = topLayer >= 0 ? canvasOfLayer[static_cast<std::size_t>(topLayer)] : nullptr;
    bool focusValid = false;
    for (const Control& c : view.controls)
        if (c.visible && c.interactable && c.target && c.target.get() == state.focus.get()) focusValid = true;
    view.focus = state.focus;
    if (!focusValid || !(view.topCanvas == state.topCanvas.get())) {
        view.focus = nullptr;
        for (const Control& c : view.controls)
            if (c.visible && c.interactable && c.layer == topLayer) {
                view.focus = c.target;
                break;
            }
    }
    for (const Control& c : view.controls) {
        if (!c.visible) continue;
        if (c.hotkey != 0) g.Put(c.rect.col + 1, c.rect.row, c.hotkey, g.at(c.rect.col + 1, c.rect.row).attr | kBold);
        if (!c.interactable) g.AddAttr(c.rect, kDim);
        if (c.target && c.target.get() == view.focus.get() && !view.adScreen) g.AddAttr(c.rect, kReverse);
    }

    // The status line.
    const std::string status = StatusLine(engine, state);
    const std::string hint = "? help  q quit ";
    g.Fill({0, 0, state.width, 1}, ' ', kReverse);
    g.Write(0, 0, status, kReverse, state.width - static_cast<int>(hint.size()) - 1);
    g.Write(state.width - static_cast<int>(hint.size()), 0, hint, kReverse);
    return view;
}

}  // namespace tq::play
