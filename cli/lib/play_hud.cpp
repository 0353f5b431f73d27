#include "cli/lib/play_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tq::play {

namespace {

constexpr int kBarCells = 20;

// The eighth of the compass a bearing falls in: 0 ahead, 1 ahead-right, ... 7 ahead-left.
int Octant(float bearing) {
    // A NaN or infinite bearing has no valid conversion to int, and the result indexes tables of
    // eight entries, so it reads as straight ahead.
    if (!std::isfinite(bearing)) return 0;
    float b = std::fmod(bearing, 360.0f);
    if (b < 0) b += 360;
    // Half a sector is added so that each eighth is centred on its direction. 30 gives 52.5 / 45,
    // so 1; 350 gives 372.5 / 45, floor 8, which the remainder wraps back to 0.
    return static_cast<int>(std::floor((b + 22.5f) / 45.0f)) % 8;
}

// 1250 -> "1,250".
std::string Grouped(long v) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    // Works from the right so that an insertion does not shift the positions still to come:
    // "1234567" gets commas at 4 and then at 1. Stopping above 0 keeps "123" free of a leading
    // comma.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
    return (v < 0 ? "-" : "") + digits;
}

std::string Fit(std::string s, int width) {
    if (width <= 0) return "";
    if (static_cast<int>(s.size()) > width) s.resize(static_cast<std::size_t>(width));
    return s;
}

}  // namespace

char GateArrow(float bearing) {
    // Opposite diagonals share a slash (1 with 5, 3 with 7), so the word from GateSide is what
    // tells them apart.
    static constexpr char kArrows[8] = {'^', '/', '>', '\\', 'v', '/', '<', '\\'};
    return kArrows[Octant(bearing)];
}

std::string GateSide(float bearing) {
    static const char* const kSides[8] = {"ahead", "ahead-right", "right", "behind-right", "behind", "behind-left", "left", "ahead-left"};
    return kSides[Octant(bearing)];
}

std::vector<std::string> HudLines(const HudFacts& facts, int width, bool stickyThrottle) {
    std::vector<std::string> lines;
    if (!facts.car) return lines;
    char buf[160];

    // Speed: forward against the top speed; backwards marked R.
    const float top = facts.topSpeedKmh > 0 ? facts.topSpeedKmh : 1;
    const float share = std::clamp(std::fabs(facts.speedKmh) / top, 0.0f, 1.0f);
    const int cells = static_cast<int>(std::lround(share * kBarCells));
    const std::string bar = std::string(static_cast<std::size_t>(cells), facts.reversing ? '<' : '>') +
                            std::string(static_cast<std::size_t>(kBarCells - cells), '-');
    std::snprintf(buf, sizeof buf, "speed %4d km/h [%s]%s%s%s", static_cast<int>(std::lround(facts.speedKmh)), bar.c_str(),
                  facts.reversing ? " R reverse" : "", facts.braking ? " (brake lights)" : "", stickyThrottle ? " throttle held (t)" : "");
    lines.push_back(Fit(buf, width));

    if (facts.gate) {
        const GateFacts& g = *facts.gate;
        const int bearing = static_cast<int>(std::lround(std::fabs(g.bearing)));
        std::snprintf(buf, sizeof buf, "gate %d/%d [%c] %d m %s (%d deg)", g.passed + 1, std::max(g.total, g.passed + 1), GateArrow(g.bearing),
                      static_cast<int>(std::lround(g.distance)), GateSide(g.bearing).c_str(), bearing);
        lines.push_back(Fit(buf, width));
    }

    // The drift score where it counts: on a drift level, or once the car has drifted.
    if (facts.drift && (facts.drift->target > 0 || facts.drift->drifting || facts.drift->points > 0 || facts.drift->total > 0)) {
        const DriftFacts& d = *facts.drift;
        std::string line = "drift ";
        if (d.drifting || d.points > 0) line += Grouped(d.points) + " x" + std::to_string(d.multiplier) + " in hand, ";
        line += "banked " + Grouped(d.total);
        if (d.target > 0) line += " of " + Grouped(d.target);
        if (d.drifting) line += " DRIFTING";
        lines.push_back(Fit(line, width));
    }
    // Why a lost level was lost.
    if (facts.failReason == "water") lines.push_back(Fit("lost: drove into the water", width));
    else if (facts.failReason == "pit") lines.push_back(Fit("lost: fell into the pit", width));
    else if (facts.failReason == "time") lines.push_back(Fit("lost: time ran out", width));
    return lines;
}

HudFacts HudFactsOf(const ViewModel& model) {
    HudFacts f;
    const auto hud = model.facts.find("hud");
    if (hud == model.facts.end() || !hud->second.is_object()) return f;
    const nlohmann::json& j = hud->second;
    f.car = true;
    f.speedKmh = j.value("speed", 0.0f);
    f.topSpeedKmh = j.value("top", 0.0f);
    f.reversing = j.value("reversing", false);
    f.braking = j.value("braking", false);
    f.failReason = j.value("failReason", std::string());
    if (const auto g = j.find("gate"); g != j.end() && g->is_object()) {
        GateFacts gate;
        gate.index = g->value("index", 0);
        gate.passed = g->value("passed", 0);
        gate.total = g->value("total", 0);
        if (const auto pos = g->find("pos"); pos != g->end() && pos->is_array() && pos->size() == 3)
            gate.position = Vec3((*pos)[0].get<float>(), (*pos)[1].get<float>(), (*pos)[2].get<float>());
        gate.distance = g->value("distance", 0.0f);
        gate.bearing = g->value("bearing", 0.0f);
        f.gate = gate;
    }
    if (const auto d = j.find("drift"); d != j.end() && d->is_object()) {
        DriftFacts drift;
        drift.points = d->value("points", 0);
        drift.multiplier = d->value("multiplier", 1);
        drift.total = d->value("total", 0);
        drift.target = d->value("target", 0);
        drift.drifting = d->value("drifting", false);
        f.drift = drift;
    }
    return f;
}

void DrawHud(const ViewModel& model, Grid& grid, const Rect& area, bool stickyThrottle) {
    // Two columns are held back for the blank margin on each side of the text.
    const std::vector<std::string> lines = HudLines(HudFactsOf(model), area.width - 2, stickyThrottle);
    int widest = 0;
    for (const auto& l : lines) widest = std::max(widest, static_cast<int>(l.size()));
    // All lines start in the same column, set by the widest one, which ends one column short of
    // the right edge.
    const int col = area.right() - widest - 1;
    const int top = area.bottom() - static_cast<int>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = top + static_cast<int>(i);
        // In an area with too few rows the upper lines are dropped, the speed line first.
        if (row < area.row) continue;
        grid.Fill({col - 1, row, widest + 2, 1}, ' ');
        grid.Write(col, row, lines[i], kBold);
    }
}

}  // namespace tq::play
