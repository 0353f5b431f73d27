// The world map of the terminal view: the view model's objects seen from above, each drawn by its
// glyph. A 3D scene is drawn on the x-z plane (z up the screen) and follows the car, one column a
// metre and one row two metres at zoom 1 (a terminal cell is about twice as tall as wide); a 2D
// scene (one with 2D colliders or bodies) is drawn on the x-y plane, fitted to its objects. An object
// with a collider is drawn as the collider's footprint filled with its glyph; a driven car (the object
// whose role is the car while the HUD reports on one) with its glyph and a mark in front of it showing its heading.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cli/lib/play_view.h"
#include "cli/lib/play_wheels.h"

namespace tq::play {

namespace {

// The view's objects the map draws: those with a glyph.
struct Drawn {
    const ViewObject* object;
    bool car = false;
};

bool Is2DShape(const std::string& shape) { return shape == "box2d" || shape == "circle2d" || shape == "polygon2d"; }

Vec3 PosOf(const ViewVec3& v) { return Vec3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])); }
Quat TurnOf(const ViewVec4& q) {
    return Quat(static_cast<float>(q[3]), static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]));
}

struct Camera {
    bool flat = false;  // x-y (2D) rather than x-z
    float cx = 0, cy = 0;
    float perCol = 1, perRow = 2;
    int midCol = 0, midRow = 0;

    float U(const Vec3& p) const { return p.x; }
    float V(const Vec3& p) const { return flat ? p.y : p.z; }
    int Col(float u) const { return midCol + static_cast<int>(std::lround((u - cx) / perCol)); }
    int Row(float v) const { return midRow - static_cast<int>(std::lround((v - cy) / perRow)); }
    float UAt(int col) const { return cx + static_cast<float>(col - midCol) * perCol; }
    float VAt(int row) const { return cy - static_cast<float>(row - midRow) * perRow; }
};

// A 3D collider's footprint on the ground: a sphere, or a box with its world axes and half sizes.
struct Footprint3D {
    bool sphere = false;
    Vec3 center;
    float radius = 0;
    Vec3 axis[3];
    Vec3 half;
    Vec3 min, max;  // world bounds
};

Footprint3D FootprintOf(const ViewObject& o) {
    Footprint3D s;
    s.center = PosOf(o.center);
    const Vec3 size = PosOf(o.size);
    if (o.shape == "sphere") {
        s.sphere = true;
        s.radius = size.x / 2;
        s.min = s.center - Vec3(s.radius);
        s.max = s.center + Vec3(s.radius);
        return s;
    }
    const Quat q = TurnOf(o.rot);
    s.half = size / 2.0f;
    Vec3 reach(0);
    for (int i = 0; i < 3; ++i) {
        Vec3 unit(0);
        unit[i] = 1;
        s.axis[i] = q * unit;
        reach += glm::abs(s.axis[i]) * s.half[i];
    }
    s.min = s.center - reach;
    s.max = s.center + reach;
    return s;
}

bool InsideShape3D(const Footprint3D& s, float u, float v) {
    const Vec3 d(u - s.center.x, 0, v - s.center.z);
    if (s.sphere) return d.x * d.x + d.z * d.z <= s.radius * s.radius;
    for (int i = 0; i < 3; ++i) {
        const Vec3 axis(s.axis[i].x, 0, s.axis[i].z);
        if (glm::dot(axis, axis) < 1e-6f) continue;  // vertical axis: no extent on the ground
        // The view holds sizes to the millimetre and turns to 4 places: an edge within that counts.
        if (std::fabs(glm::dot(d, s.axis[i])) > s.half[i] + 2e-3f) return false;
    }
    return true;
}

bool InsidePolygon(const std::vector<ViewVec2>& pts, Vec2 p) {
    bool in = false;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const float xi = static_cast<float>(pts[i][0]), yi = static_cast<float>(pts[i][1]);
        const float xj = static_cast<float>(pts[j][0]), yj = static_cast<float>(pts[j][1]);
        if (((yi > p.y) != (yj > p.y)) && p.x < (xj - xi) * (p.y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// A world point in a 2D shape's own axes: around its centre (a polygon: its object's place), turned
// back by the object's rotation; the view's sizes and outlines are already scaled.
Vec2 Local2D(const ViewObject& o, float x, float y) {
    const Vec3 c = PosOf(o.center);
    const Vec3 local = glm::inverse(TurnOf(o.rot)) * Vec3(x - c.x, y - c.y, 0);
    return Vec2(local.x, local.y);
}

bool InsideShape2D(const ViewObject& o, float x, float y) {
    const Vec2 p = Local2D(o, x, y);
    if (o.shape == "box2d") return std::fabs(p.x) <= o.size[0] / 2 && std::fabs(p.y) <= o.size[1] / 2;
    if (o.shape == "circle2d") return glm::dot(p, p) <= o.size[0] * o.size[0] / 4;
    if (o.shape == "polygon2d") return o.points.size() >= 3 && InsidePolygon(o.points, p);
    return false;
}

// World bounds of a 2D shape: its corners (or its circle) carried into the world.
void Bounds2D(const ViewObject& o, float& minU, float& minV, float& maxU, float& maxV) {
    const Vec3 c = PosOf(o.center);
    const Quat q = TurnOf(o.rot);
    auto add = [&](Vec2 local, float reach) {
        const Vec3 p = c + q * Vec3(local.x, local.y, 0);
        minU = std::min(minU, p.x - reach);
        maxU = std::max(maxU, p.x + reach);
        minV = std::min(minV, p.y - reach);
        maxV = std::max(maxV, p.y + reach);
    };
    if (o.shape == "box2d") {
        const Vec2 h(static_cast<float>(o.size[0] / 2), static_cast<float>(o.size[1] / 2));
        for (const Vec2 corner : {Vec2(-h.x, -h.y), Vec2(h.x, -h.y), Vec2(h.x, h.y), Vec2(-h.x, h.y)}) add(corner, 0);
    } else if (o.shape == "circle2d") {
        add(Vec2(0, 0), static_cast<float>(o.size[0] / 2));
    } else if (o.shape == "polygon2d") {
        for (const ViewVec2& p : o.points) add(Vec2(static_cast<float>(p[0]), static_cast<float>(p[1])), 0);
    }
}

}  // namespace

std::string MapScene(Engine& engine) {
    std::string name;
    for (Scene* s : engine.LoadedScenes())
        if (s != &engine.PersistentScene()) name = s->name();
    return name;
}

std::string MapScene(const ViewModel& model) {
    // The persistent scene is the last of the loaded ones.
    return model.scenes.size() >= 2 ? model.scenes[model.scenes.size() - 2] : std::string();
}

float ZoomFor(const ViewState& state, Engine& engine) { return state.zoomScene == MapScene(engine) ? state.zoom : 1.0f; }

void Zoom(ViewState& state, Engine& engine, float factor) {
    state.zoom = std::clamp(ZoomFor(state, engine) * factor, 0.25f, 8.0f);
    state.zoomScene = MapScene(engine);
}

void DrawWorld(Engine& engine, const ViewModel& model, Grid& grid, const Rect& area, float zoom) {
    if (area.width <= 0 || area.height <= 0) return;
    // A reward wheel on show is the picture: drawn as its game's, fitted to the map.
    if (const std::optional<WheelScene> wheel = ReadWheel(engine)) {
        DrawWheel(*wheel, grid, area);
        return;
    }
    std::vector<Drawn> objects;
    bool flat = false;
    // The map follows a driven car (one the HUD reports on), not the car on show in the garage.
    const bool driven = model.facts.contains("hud");
    for (const ViewObject& o : model.objects) {
        flat = flat || Is2DShape(o.shape) || (o.is2d && o.shape != "sprite");
        if (!o.glyph.empty()) objects.push_back({&o, driven && o.role == "car"});
    }
    if (objects.empty()) return;

    Camera cam;
    cam.flat = flat;
    cam.midCol = area.col + area.width / 2;
    cam.midRow = area.row + area.height / 2;
    if (!std::isfinite(zoom) || zoom <= 0) zoom = 1;

    const Drawn* car = nullptr;
    for (const Drawn& d : objects)
        if (d.car && (car == nullptr || (d.object->scene == model.scene && car->object->scene != model.scene))) car = &d;

    float minU = std::numeric_limits<float>::max(), minV = minU, maxU = -minU, maxV = -minU;
    for (const Drawn& d : objects) {
        const Vec3 p = PosOf(d.object->pos);
        minU = std::min(minU, cam.U(p));
        maxU = std::max(maxU, cam.U(p));
        minV = std::min(minV, cam.V(p));
        maxV = std::max(maxV, cam.V(p));
        if (cam.flat && Is2DShape(d.object->shape)) Bounds2D(*d.object, minU, minV, maxU, maxV);
    }
    if (cam.flat) {
        // Fit the objects: a cell is twice as tall as wide.
        const float w = std::max(maxU - minU, 1.0f), h = std::max(maxV - minV, 1.0f);
        cam.perCol = std::max(w / static_cast<float>(std::max(1, area.width - 4)), h / (2.0f * static_cast<float>(std::max(1, area.height - 2))));
        cam.perCol *= zoom;
    } else {
        cam.perCol = zoom;
    }
    cam.perRow = 2 * cam.perCol;
    if (car != nullptr) {
        const Vec3 p = PosOf(car->object->pos);
        cam.cx = cam.U(p);
        cam.cy = cam.V(p);
    } else {
        cam.cx = (minU + maxU) / 2;
        cam.cy = (minV + maxV) / 2;
    }

    auto inArea = [&](int col, int row) { return col >= area.col && col < area.right() && row >= area.row && row < area.bottom(); };
    auto put = [&](int col, int row, char ch, std::uint8_t attr) {
        if (inArea(col, row)) grid.Put(col, row, ch, attr);
    };

    // The ground under a car: a dot every 10 m, so that motion shows on an empty plain.
    if (car != nullptr && !cam.flat) {
        for (int row = area.row; row < area.bottom(); ++row)
            for (int col = area.col; col < area.right(); ++col) {
                const float u = cam.UAt(col), v = cam.VAt(row);
                const float mu = std::fabs(std::remainder(u, 10.0f)), mv = std::fabs(std::remainder(v, 10.0f));
                if (mu < cam.perCol / 2 && mv < cam.perRow / 2) put(col, row, '.', kDim);
            }
    }

    // Footprints, then the other glyphs, then the cars.
    for (const Drawn& d : objects) {
        if (d.car) continue;
        const ViewObject& o = *d.object;
        const char ch = o.glyph[0];
        if (o.role == "road" && o.shape == "mesh" && !cam.flat) {
            // A road shows its two edges: the cells inside it within a cell of either side.
            const Footprint3D s = FootprintOf(o);
            const Vec3 across(s.axis[0].x, 0, s.axis[0].z);
            const float edge = s.half[0] - std::max(cam.perCol, cam.perRow);
            const int c0 = std::max(area.col, cam.Col(s.min.x)), c1 = std::min(area.right() - 1, cam.Col(s.max.x));
            const int r0 = std::max(area.row, cam.Row(s.max.z)), r1 = std::min(area.bottom() - 1, cam.Row(s.min.z));
            for (int row = r0; row <= r1; ++row)
                for (int col = c0; col <= c1; ++col) {
                    const float u = cam.UAt(col), v = cam.VAt(row);
                    const Vec3 d(u - s.center.x, 0, v - s.center.z);
                    if (InsideShape3D(s, u, v) && std::fabs(glm::dot(d, across)) >= edge) put(col, row, ch, kDim);
                }
            continue;
        }
        if ((o.shape == "box" || o.shape == "sphere") && !cam.flat) {
            const Footprint3D s = FootprintOf(o);
            const int c0 = std::max(area.col, cam.Col(s.min.x)), c1 = std::min(area.right() - 1, cam.Col(s.max.x));
            const int r0 = std::max(area.row, cam.Row(s.max.z)), r1 = std::min(area.bottom() - 1, cam.Row(s.min.z));
            bool any = false;
            for (int row = r0; row <= r1; ++row)
                for (int col = c0; col <= c1; ++col)
                    if (InsideShape3D(s, cam.UAt(col), cam.VAt(row))) {
                        put(col, row, ch, 0);
                        any = true;
                    }
            if (any) continue;
        } else if (Is2DShape(o.shape) && cam.flat) {
            float u0 = std::numeric_limits<float>::max(), v0 = u0, u1 = -u0, v1 = -u0;
            Bounds2D(o, u0, v0, u1, v1);
            const int c0 = std::max(area.col, cam.Col(u0)), c1 = std::min(area.right() - 1, cam.Col(u1));
            const int r0 = std::max(area.row, cam.Row(v1)), r1 = std::min(area.bottom() - 1, cam.Row(v0));
            bool any = false;
            for (int row = r0; row <= r1; ++row)
                for (int col = c0; col <= c1; ++col)
                    if (InsideShape2D(o, cam.UAt(col), cam.VAt(row))) {
                        put(col, row, ch, 0);
                        any = true;
                    }
            if (any) continue;
        }
        // No footprint (or one smaller than a cell): the glyph at the object's place.
        const Vec3 p = PosOf(o.pos);
        const int col = cam.Col(cam.U(p)), row = cam.Row(cam.V(p));
        for (std::size_t i = 0; i < o.glyph.size(); ++i) put(col + static_cast<int>(i), row, o.glyph[i], 0);
    }
    for (const Drawn& d : objects) {
        if (!d.car) continue;
        const Vec3 p = PosOf(d.object->pos);
        const int col = cam.Col(cam.U(p)), row = cam.Row(cam.V(p));
        // The heading as one of eight neighbours: 0 degrees is up the screen, clockwise.
        const Vec3 f = TurnOf(d.object->rot) * Vec3(0, 0, 1);
        const float heading = cam.flat ? std::atan2(f.x, f.y) : std::atan2(f.x, f.z);
        const int octant = static_cast<int>(std::lround(heading / (3.14159265f / 4))) & 7;
        static constexpr int dc[8] = {0, 1, 1, 1, 0, -1, -1, -1};
        static constexpr int dr[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        static constexpr char mark[8] = {'^', '/', '>', '\\', 'v', '/', '<', '\\'};
        put(col + dc[octant], row + dr[octant], mark[octant], kBold);
        put(col, row, d.object->glyph[0], kBold);
    }
}

}  // namespace tq::play
