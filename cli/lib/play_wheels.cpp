/*
 * Reads the wheel mini-game that is running into a WheelScene and draws that scene as characters.
 * ReadWheel tries one reader for each game, and a reader gives nothing unless its controller is
 * live and its wheel active. DrawWheel then works only on flat points, labels and indices and
 * never touches game objects. The marked slice and the numbers on screen refer to positions in the
 * scene's slice list. SliceToward ties both halves together: readers use it to find the slice at
 * the pointer or knife, and the drawing uses it to give each cell of the disc to a slice.
 */
#include "cli/lib/play_wheels.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/physics2d.h"
#include "minigames/knife_hit/knife_hit.h"
#include "minigames/lucky_wheel/lucky_wheel.h"
#include "minigames/prize_wheel/prize_wheel.h"

namespace tq::play {

namespace {

// Drops z, since the wheels are read and drawn in the x-y plane.
Vec2 Flat(const Vec3& p) { return Vec2(p.x, p.y); }

// The piece's outline: the first polygon collider on the piece or a child of it.
const Shape2D* OutlineOf(const SceneObject& piece) {
    // Gives the first component that is a 2D shape with polygon geometry; boxes and other shapes
    // are passed over.
    auto polygon = [](const SceneObject& o) -> const Shape2D* {
        for (const auto& c : o.components())
            if (auto* s = dynamic_cast<const Shape2D*>(c.get()); s != nullptr && s->Shape().kind == ShapeGeometry2D::Kind::Polygon) return s;
        return nullptr;
    };
    // The piece's own outline wins over a child's, and only direct children are searched.
    if (const Shape2D* s = polygon(piece)) return s;
    for (const auto& child : piece.children())
        if (const Shape2D* s = polygon(*child)) return s;
    return nullptr;
}

// Adds a piece to the wheel: its middle from its outline (or, without one, its place), and how far
// the outline reaches from the centre.
void AddSlice(WheelScene& w, const SceneObject& piece, std::string label) {
    WheelSlice s;
    s.label = std::move(label);
    s.middle = Flat(piece.transform().position());
    // w.centre must be set before the first call, because the radius is measured from it. The
    // radius only grows from piece to piece; a piece without an outline adds nothing to it, and
    // DrawWheel draws nothing while it is not above 0.
    if (const Shape2D* outline = OutlineOf(piece)) {
        const ShapeGeometry2D g = outline->Shape();
        Vec2 sum(0, 0);
        for (const Vec2& p : g.points) {
            // The collider's points are local to its object, so they go through its transform,
            // which brings in the wheel's present turn.
            const Vec2 world = Flat(outline->transform().PointToWorld(Vec3(p.x, p.y, 0)));
            sum += world;
            w.radius = std::max(w.radius, glm::length(world - w.centre));
        }
        // The plain average of the corners: (0,0), (90,0) and (0,90) give (30,30). The check keeps
        // an empty outline from dividing by zero and leaves the piece's own place as its middle.
        if (!g.points.empty()) s.middle = sum / static_cast<float>(g.points.size());
    }
    w.slices.push_back(std::move(s));
}

// Gives the enum value's name in lower case, using the value as a position in the list of names. A
// value beyond the list gives "?", and so does a negative one, which turns into a very large
// index.
template <typename Enum>
std::string CategoryWord(Enum category) {
    // The null pointer carries only the type, which picks the EnumNamesOf overload.
    const std::vector<std::string> names = EnumNamesOf(static_cast<Enum*>(nullptr));
    const auto i = static_cast<std::size_t>(category);
    std::string word = i < names.size() ? names[i] : "?";
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

// The pieces of a wheel in their order on it: the children of `wheel` carrying a Piece.
template <typename Piece>
std::vector<const SceneObject*> PiecesOf(const SceneObject& wheel) {
    // Inactive pieces are left out, so a place in the result can differ from a piece's index. With
    // pieces 0, 1 and 2 and the middle one inactive, piece 2 stands at position 1. Readers
    // therefore look up rewards by the piece's own index.
    std::vector<std::pair<int, const SceneObject*>> found;
    for (const auto& child : wheel.children())
        if (const Piece* p = child->ComponentOn<Piece>(); p != nullptr && child->activeInTree()) found.emplace_back(p->index, child.get());
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const SceneObject*> out;
    for (const auto& [index, o] : found) out.push_back(o);
    return out;
}

// Numbers count from 1, as on the drawn wheel: position 2 labelled "gold 50" reads "3: gold 50". A
// position outside the list, such as the -1 of SliceToward, reads "-".
std::string SliceName(const WheelScene& w, int i) {
    if (i < 0 || i >= static_cast<int>(w.slices.size())) return "-";
    return std::to_string(i + 1) + ": " + w.slices[static_cast<std::size_t>(i)].label;
}

std::optional<WheelScene> ReadKnifeHit(Engine& engine) {
    HitReward::MiniGameController* game = engine.FindComponent<HitReward::MiniGameController>();
    if (game == nullptr || !game->isLive() || !game->wheelParent || !game->wheelParent->activeInTree()) return std::nullopt;
    WheelScene w;
    w.centre = Flat(game->wheelParent->transform().position());
    const std::vector<const SceneObject*> pieces = PiecesOf<HitReward::Piece>(*game->wheelParent);
    for (const SceneObject* o : pieces) {
        // The reward is found by the piece's index, not by its place in the list; a piece without
        // an entry is labelled "?".
        const int index = o->ComponentOn<HitReward::Piece>()->index;
        const auto* entry = MiniGameFrame::EntryAt(game->Rewards, index);
        AddSlice(w, *o, entry != nullptr ? CategoryWord(entry->rewardCategory) + " " + std::to_string(entry->rewardAmount) : "?");
    }
    if (game->knifeContainer) w.stand = Flat(game->knifeContainer->transform().position());
    if (SceneObject* k = game->knife.get(); k != nullptr && k->activeInTree()) {
        const HitReward::Knife* knife = k->ComponentOn<HitReward::Knife>();
        const Transform& t = k->transform();
        // The knife's length along its own up: its collider's height, or 20 units.
        float half = 10;
        // Half the height in the knife's own units; PointToWorld below turns it into world points,
        // so tip and tail follow the knife's rotation and scale.
        if (const auto* box = k->ComponentOn<BoxShape2D>()) half = box->Shape().size.y / 2;
        WheelKnife wk;
        wk.tip = Flat(t.PointToWorld(Vec3(0, half, 0)));
        wk.tail = Flat(t.PointToWorld(Vec3(0, -half, 0)));
        // A knife that is not moving counts as stuck. An object without the Knife component never
        // does.
        wk.stuck = knife != nullptr && !knife->move;
        const Vec2 at = Flat(t.position());
        // More than half a unit from the stand means in flight. Without a stand this cannot be
        // told, and the knife reads as ready.
        wk.flying = !wk.stuck && w.stand && glm::length(at - *w.stand) > 0.5f;
        w.knife = wk;
        if (wk.stuck) {
            // A stuck knife is looked up through the piece above it in the object tree. It is then
            // matched by object, since marked is a position in the slice list and not a piece
            // index.
            if (const HitReward::Piece* piece = k->ComponentAbove<HitReward::Piece>())
                for (std::size_t i = 0; i < pieces.size(); ++i)
                    if (pieces[i] == &piece->object()) w.marked = static_cast<int>(i);
        } else {
            // Until it sticks, the knife marks the slice lying in the direction of its tip from
            // the centre, so the mark changes as the wheel turns.
            w.marked = SliceToward(w, wk.tip);
        }
        w.caption = wk.stuck    ? "knife stuck in " + SliceName(w, w.marked)
                    : wk.flying ? "knife flying at " + SliceName(w, w.marked)
                                : "knife ready, aimed at " + SliceName(w, w.marked);
    } else {
        w.caption = "no knife";
    }
    return w;
}

std::optional<WheelScene> ReadPrizeWheel(Engine& engine) {
    FortuneWheel::MiniGameController* game = engine.FindComponent<FortuneWheel::MiniGameController>();
    if (game == nullptr || !game->isLive() || !game->wheelParent || !game->wheelParent->activeInTree()) return std::nullopt;
    WheelScene w;
    w.centre = Flat(game->wheelParent->transform().position());
    for (const SceneObject* o : PiecesOf<FortuneWheel::PieceObject>(*game->wheelParent)) {
        const auto* entry = MiniGameFrame::EntryAt(game->PiecesOfWheel, o->ComponentOn<FortuneWheel::PieceObject>()->index);
        AddSlice(w, *o, entry != nullptr ? CategoryWord(entry->rewardCategory) + " " + std::to_string(entry->rewardAmount) : "?");
    }
    // The pointer comes after the slices because SliceToward reads them. Without an active stopper
    // the scene has no pointer, and marked is left as it was.
    if (const FortuneWheel::Stopper* stopper = engine.FindComponent<FortuneWheel::Stopper>();
        stopper != nullptr && stopper->object().activeInTree()) {
        w.pointer = Flat(stopper->transform().position());
        if (!stopper->object().glyph.empty()) w.pointerGlyph = stopper->object().glyph[0];
        w.marked = SliceToward(w, *w.pointer);
    }
    w.caption = std::string(game->isStarted ? "spinning; " : "") + "pointer at " + SliceName(w, w.marked);
    return w;
}

std::optional<WheelScene> ReadLuckyWheel(Engine& engine) {
    Quilmora::FortuneWheel* game = engine.FindComponent<Quilmora::FortuneWheel>();
    if (game == nullptr || !game->isLive() || !game->wheelToRotate || !game->wheelToRotate->activeInTree()) return std::nullopt;
    // The controller may sit on a panel that is closed while the object itself is live; then there
    // is no wheel to show.
    if (const Canvas* canvas = game->ComponentOn<Canvas>(); canvas != nullptr && !IsPanelShown(canvas)) return std::nullopt;
    WheelScene w;
    w.centre = Flat(game->wheelToRotate->transform().position());
    // Slices follow the order of wheelParts with empty entries skipped, while each label is asked
    // for by the part's own index.
    for (const auto& part : game->wheelParts)
        if (part) AddSlice(w, part->object(), game->ResultText(part->index));
    if (w.slices.empty()) return std::nullopt;
    // The pointer: the object of that name beside the wheel.
    for (const auto& child : game->object().children())
        if (child->name == "Pointer" && child->activeInTree()) {
            // An active pointer lets the marked slice be worked out from positions; the game's
            // SelectedReward is used only when no pointer is found.
            w.pointer = Flat(child->transform().position());
            if (!child->glyph.empty()) w.pointerGlyph = child->glyph[0];
        }
    // The slice the game takes as under the pointer (its trigger met the pointer last).
    w.marked = w.pointer ? SliceToward(w, *w.pointer) : game->SelectedReward();
    w.caption = std::string(game->spinning ? "spinning; " : "") + "pointer at " + SliceName(w, w.marked);
    return w;
}

// World to screen for a wheel: the rows' unit twice the columns' (a cell is about twice as tall).
struct WheelCamera {
    Vec2 centre;
    // World units in one row; a column covers half as many. With perRow 20, a point 40 to the
    // right of the centre is 4 columns away and one 40 above it is 2 rows away.
    float perRow = 1;
    int midCol = 0, midRow = 0;
    int Col(Vec2 p) const { return midCol + static_cast<int>(std::lround((p.x - centre.x) / (perRow / 2))); }
    // Subtracts because rows count downwards while world y grows upwards.
    int Row(Vec2 p) const { return midRow - static_cast<int>(std::lround((p.y - centre.y) / perRow)); }
    // The inverse of Col and Row up to their rounding: the world point that a cell stands for.
    Vec2 At(int col, int row) const {
        return Vec2(centre.x + static_cast<float>(col - midCol) * perRow / 2, centre.y - static_cast<float>(row - midRow) * perRow);
    }
};

}  // namespace

// The first reader with a result wins, so the order matters if more than one wheel is live.
std::optional<WheelScene> ReadWheel(Engine& engine) {
    if (auto w = ReadKnifeHit(engine)) return w;
    if (auto w = ReadPrizeWheel(engine)) return w;
    return ReadLuckyWheel(engine);
}

// Compares directions by the cosine of the angle between them, which needs no care where angles
// wrap around; the distance from the centre does not count. With middles to the right and above,
// the point (3,1) scores about 0.95 and 0.32 and goes to the right one. Equal scores keep the
// lower position. Gives -1 at the centre itself or when no slice has a direction.
int SliceToward(const WheelScene& wheel, Vec2 p) {
    const Vec2 d = p - wheel.centre;
    if (glm::dot(d, d) < 1e-9f) return -1;
    int best = -1;
    float bestCos = -2;
    for (std::size_t i = 0; i < wheel.slices.size(); ++i) {
        const Vec2 m = wheel.slices[i].middle - wheel.centre;
        const float len = glm::length(m) * glm::length(d);
        if (len < 1e-9f) continue;
        const float c = glm::dot(m, d) / len;
        if (c > bestCos) {
            bestCos = c;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void DrawWheel(const WheelScene& wheel, Grid& grid, const Rect& full) {
    // Wide maps keep their left for the game's panels, which are written from the left edge.
    // and tall ones their top rows for the banners shown at its corners.
    const int skip = full.width >= 80 ? 24 : 0, drop = full.height >= 20 ? 3 : 0;
    // An 80x23 map leaves 56x20 for the wheel once 24 columns and 3 rows are set aside.
    const Rect area{full.col + skip, full.row + drop, full.width - skip, full.height - drop};
    if (area.width < 20 || area.height < 8 || wheel.radius <= 0) return;
    // Clips to the wheel's own area rather than to the grid, so that the disc cannot spill into
    // the columns and rows set aside.
    auto inArea = [&](int col, int row) { return col >= area.col && col < area.right() && row >= area.row && row < area.bottom(); };
    auto put = [&](int col, int row, char ch, std::uint8_t attr) {
        if (inArea(col, row)) grid.Put(col, row, ch, attr);
    };

    // Fit the disc, the pointer and the knife's stand, with a row for the labels above and below,
    // a caption row, and room for labels beside the rim.
    const float r = wheel.radius;
    float top = wheel.centre.y + r, bottom = wheel.centre.y - r;
    for (const std::optional<Vec2>& p : {wheel.pointer, wheel.stand})
        if (p) {
            // Only the height is stretched to take in the pointer and the stand; the width is
            // fitted to the disc alone.
            top = std::max(top, p->y);
            bottom = std::min(bottom, p->y - 10);
        }
    constexpr int kLabelRoom = 12;
    const float rows = static_cast<float>(std::max(4, area.height - 5));
    const float cols = static_cast<float>(std::max(8, area.width - 2 * kLabelRoom));
    WheelCamera cam;
    // Takes the larger of the scales that height and width ask for, so both fit. The width counts
    // double because a column shows half a row's units. With a radius of 100, 15 rows and 32
    // columns, the height asks for 13.3 and the width for 12.5, so 13.3 is used.
    cam.perRow = std::max((top - bottom) / rows, 2 * (2 * r) / cols);
    cam.centre = wheel.centre;
    cam.midCol = area.col + area.width / 2;
    // Puts the highest fitted point one row below the top of the area, which leaves that row for a
    // label.
    cam.midRow = area.row + 1 + static_cast<int>(std::lround((top - wheel.centre.y) / cam.perRow));

    // The disc: each cell belongs to the piece whose middle is nearest in direction.
    const int c0 = cam.Col(wheel.centre - Vec2(r, 0)), c1 = cam.Col(wheel.centre + Vec2(r, 0));
    // r0 is the upper row, as rows count downwards. These four bound the square around the disc,
    // and the loop skips its corners by distance.
    const int r0 = cam.Row(wheel.centre + Vec2(0, r)), r1 = cam.Row(wheel.centre - Vec2(0, r));
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
            const Vec2 p = cam.At(col, row);
            if (glm::length(p - wheel.centre) > r) continue;
            const int s = SliceToward(wheel, p);
            if (s < 0) continue;
            // Other slices alternate between two characters so that neighbours can be told apart;
            // with an odd number of slices the first and last share one.
            const bool marked = s == wheel.marked;
            put(col, row, marked ? '#' : (s % 2 == 0 ? ':' : '.'), marked ? kBold : kDim);
        }
    put(cam.Col(wheel.centre), cam.Row(wheel.centre), 'O', kBold);

    // Each piece's number inside it, and its number and reward outside the rim.
    int lowest = r1;  // the lowest row drawn on
    for (std::size_t i = 0; i < wheel.slices.size(); ++i) {
        const WheelSlice& s = wheel.slices[i];
        const bool marked = static_cast<int>(i) == wheel.marked;
        const std::string number = std::to_string(i + 1);
        const Vec2 inside = s.middle;
        grid.Write(cam.Col(inside), cam.Row(inside), number, marked ? kBold | kReverse : kBold);
        Vec2 dir = s.middle - wheel.centre;
        const float len = glm::length(dir);
        // A slice whose middle is the wheel's centre has no direction and would divide by zero. It
        // keeps its number but gets no label outside.
        if (len < 1e-6f) continue;
        dir /= len;
        const Vec2 rim = wheel.centre + dir * r;
        int col = cam.Col(rim), row = cam.Row(rim);
        // Steep directions, more than 30 degrees above or below the horizontal, move the label one
        // row off the rim.
        row += dir.y > 0.5f ? -1 : dir.y < -0.5f ? 1 : 0;
        const std::string label = number + " " + s.label;
        const int n = static_cast<int>(label.size());
        // Side labels leave one blank column beside the rim. On the left, 4 characters with the
        // rim at column 20 take columns 15 to 18. Labels near the top and bottom are centred on
        // the rim.
        if (dir.x > 0.3f) col += 2;
        else if (dir.x < -0.3f) col -= n + 1;
        else col -= n / 2;
        // A label wider than the area would put the upper bound below the lower one, which
        // std::clamp does not allow; the max prevents that and the label then starts at the left
        // edge.
        col = std::clamp(col, area.col, std::max(area.col, area.right() - n));
        if (row >= area.row && row < area.bottom()) grid.Write(col, row, label, marked ? kBold | kReverse : 0, area.right() - col);
        lowest = std::max(lowest, row);
    }

    // One row below the stand's own point, which leaves that point's row to the knife.
    if (wheel.stand) put(cam.Col(*wheel.stand), cam.Row(*wheel.stand) + 1, '^', kBold);
    if (wheel.knife) {
        // The knife from tail to tip, one cell a step; its tip an X once stuck.
        const WheelKnife& k = wheel.knife.value();
        const int ca = cam.Col(k.tail), ra = cam.Row(k.tail), cb = cam.Col(k.tip), rb = cam.Row(k.tip);
        // At least 1, so that a knife whose ends fall in the same cell does not divide by zero.
        const int steps = std::max({std::abs(cb - ca), std::abs(rb - ra), 1});
        for (int i = 0; i <= steps; ++i) {
            // Multiplying before dividing makes the last step land exactly on the tip, where the
            // tip character is then put over the bar.
            const int col = ca + (cb - ca) * i / steps, row = ra + (rb - ra) * i / steps;
            put(col, row, '|', kBold);
        }
        put(cb, rb, k.stuck ? 'X' : '^', kBold);
    }
    // Drawn after the disc, labels and knife so that nothing of the wheel covers it.
    if (wheel.pointer) put(cam.Col(*wheel.pointer), cam.Row(*wheel.pointer), wheel.pointerGlyph, kBold | kReverse);

    // The caption under everything.
    if (wheel.stand) lowest = std::max(lowest, cam.Row(*wheel.stand) + 1);
    // The caption goes one row below the lowest thing drawn; when that row is outside the area it
    // moves to the area's top row.
    const int captionRow = lowest + 1 < area.bottom() ? lowest + 1 : area.row;
    const int n = static_cast<int>(wheel.caption.size());
    const int col = std::clamp(cam.midCol - n / 2, area.col, std::max(area.col, area.right() - n));
    if (captionRow >= area.row) grid.Write(col, captionRow, wheel.caption, kBold, area.right() - col);
}

}  // namespace tq::play
