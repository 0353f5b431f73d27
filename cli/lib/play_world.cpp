// The world map of the terminal view: the active scene seen from above, each object drawn by its
// glyph. A 3D scene is drawn on the x-z plane (z up the screen) and follows the car, one column a
// metre and one row two metres at zoom 1 (a terminal cell is about twice as tall as wide); a 2D
// scene (one with 2D colliders or bodies) is drawn on the x-y plane, fitted to its objects. An object
// with a collider is drawn as the collider's footprint filled with its glyph; a car with its glyph
// and a mark in front of it showing its heading.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cli/lib/play_view.h"
#include "cli/lib/play_wheels.h"
#include "engine/physics2d.h"
#include "engine/physics3d.h"
#include "engine/ui/canvas.h"
#include "gameplay/car_controller.h"

namespace tq::play {

namespace {

struct Drawn {
    GameObject* object;
    Shape* collider = nullptr;      // 3D footprint
    Shape2D* collider2d = nullptr;  // 2D footprint
    CarController* car = nullptr;
};

// Objects with a glyph in the loaded scenes, active, outside the UI.
void Gather(GameObject& o, std::vector<Drawn>& out) {
    if (!o.activeInTree()) return;
    if (o.ComponentOn<Canvas>() != nullptr || o.ComponentOn<LayoutRect>() != nullptr) return;
    if (!o.glyph.empty()) {
        Drawn d{&o};
        d.car = o.ComponentOn<CarController>();
        if (d.car != nullptr && !d.car->enabled()) d.car = nullptr;
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* c3 = dynamic_cast<Shape*>(c.get()); c3 != nullptr && d.collider == nullptr) d.collider = c3;
            if (auto* c2 = dynamic_cast<Shape2D*>(c.get()); c2 != nullptr && d.collider2d == nullptr) d.collider2d = c2;
        }
        out.push_back(d);
    }
    for (const auto& child : o.children()) Gather(*child, out);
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

bool InsideShape3D(const WorldShape& s, float u, float v) {
    const Vec3 d(u - s.center.x, 0, v - s.center.z);
    if (s.kind == WorldShape::Kind::Sphere) return d.x * d.x + d.z * d.z <= s.radius * s.radius;
    for (int i = 0; i < 3; ++i) {
        const Vec3 axis(s.axis[i].x, 0, s.axis[i].z);
        if (glm::dot(axis, axis) < 1e-6f) continue;  // vertical axis: no extent on the ground
        if (std::fabs(glm::dot(d, s.axis[i])) > s.half[i] + 1e-4f) return false;
    }
    return true;
}

bool InsidePolygon(const std::vector<Vec2>& pts, Vec2 p) {
    bool in = false;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        if (((pts[i].y > p.y) != (pts[j].y > p.y)) &&
            p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
            in = !in;
    }
    return in;
}

bool InsideShape2D(const Shape2D& c, float x, float y) {
    const ShapeGeometry2D s = c.Shape();
    const Vec3 local = c.transform().InverseTransformPoint(Vec3(x, y, c.transform().position().z));
    const Vec2 p(local.x, local.y);
    switch (s.kind) {
        case ShapeGeometry2D::Kind::Box:
            return std::fabs(p.x - s.center.x) <= s.size.x / 2 && std::fabs(p.y - s.center.y) <= s.size.y / 2;
        case ShapeGeometry2D::Kind::Circle: {
            const Vec2 d = p - s.center;
            return glm::dot(d, d) <= s.radius * s.radius;
        }
        case ShapeGeometry2D::Kind::Polygon:
            return s.points.size() >= 3 && InsidePolygon(s.points, p);
        case ShapeGeometry2D::Kind::None:
            break;
    }
    return false;
}

// World bounds of a 2D collider: its shape's corners (or its circle) carried into the world.
void Bounds2D(const Shape2D& c, float& minU, float& minV, float& maxU, float& maxV) {
    const ShapeGeometry2D s = c.Shape();
    const Transform& t = c.transform();
    auto add = [&](Vec2 local, float reach) {
        const Vec3 p = t.TransformPoint(Vec3(local.x, local.y, 0));
        minU = std::min(minU, p.x - reach);
        maxU = std::max(maxU, p.x + reach);
        minV = std::min(minV, p.y - reach);
        maxV = std::max(maxV, p.y + reach);
    };
    switch (s.kind) {
        case ShapeGeometry2D::Kind::Box: {
            const Vec2 h = s.size / 2.0f;
            for (const Vec2 corner : {Vec2(-h.x, -h.y), Vec2(h.x, -h.y), Vec2(h.x, h.y), Vec2(-h.x, h.y)}) add(s.center + corner, 0);
            break;
        }
        case ShapeGeometry2D::Kind::Circle: {
            const Vec3 scale = t.lossyScale();
            add(s.center, s.radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));
            break;
        }
        case ShapeGeometry2D::Kind::Polygon:
            for (const Vec2& p : s.points) add(p, 0);
            break;
        case ShapeGeometry2D::Kind::None:
            break;
    }
}

}  // namespace

std::string MapScene(Engine& engine) {
    std::string name;
    for (Scene* s : engine.LoadedScenes())
        if (s != &engine.PersistentScene()) name = s->name();
    return name;
}

float ZoomFor(const ViewState& state, Engine& engine) { return state.zoomScene == MapScene(engine) ? state.zoom : 1.0f; }

void Zoom(ViewState& state, Engine& engine, float factor) {
    state.zoom = std::clamp(ZoomFor(state, engine) * factor, 0.25f, 8.0f);
    state.zoomScene = MapScene(engine);
}

void DrawWorld(Engine& engine, Grid& grid, const Rect& area, float zoom) {
    if (area.width <= 0 || area.height <= 0) return;
    // A reward wheel on show is the picture: drawn as its game's, fitted to the map.
    if (const std::optional<WheelScene> wheel = ReadWheel(engine)) {
        DrawWheel(*wheel, grid, area);
        return;
    }
    std::vector<Drawn> objects;
    const Scene* active = engine.ActiveScene();
    for (Scene* s : engine.LoadedScenes())
        for (const auto& root : s->roots()) Gather(*root, objects);
    if (objects.empty()) return;

    Camera cam;
    cam.flat = !engine.FindComponents(Registry::Of<Shape2D>(), false).empty() ||
               !engine.FindComponents(Registry::Of<Body2D>(), false).empty();
    cam.midCol = area.col + area.width / 2;
    cam.midRow = area.row + area.height / 2;
    if (!std::isfinite(zoom) || zoom <= 0) zoom = 1;

    const Drawn* car = nullptr;
    for (const Drawn& d : objects)
        if (d.car != nullptr && (car == nullptr || (d.object->scene() == active && car->object->scene() != active))) car = &d;

    float minU = std::numeric_limits<float>::max(), minV = minU, maxU = -minU, maxV = -minU;
    for (const Drawn& d : objects) {
        const Vec3 p = d.object->transform().position();
        minU = std::min(minU, cam.U(p));
        maxU = std::max(maxU, cam.U(p));
        minV = std::min(minV, cam.V(p));
        maxV = std::max(maxV, cam.V(p));
        if (cam.flat && d.collider2d != nullptr) Bounds2D(*d.collider2d, minU, minV, maxU, maxV);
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
        const Vec3 p = car->object->transform().position();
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
        if (d.car != nullptr) continue;
        const char ch = d.object->glyph[0];
        if (d.collider != nullptr && !cam.flat) {
            const WorldShape s = d.collider->worldShape();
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
        } else if (d.collider2d != nullptr && cam.flat) {
            float u0 = std::numeric_limits<float>::max(), v0 = u0, u1 = -u0, v1 = -u0;
            Bounds2D(*d.collider2d, u0, v0, u1, v1);
            const int c0 = std::max(area.col, cam.Col(u0)), c1 = std::min(area.right() - 1, cam.Col(u1));
            const int r0 = std::max(area.row, cam.Row(v1)), r1 = std::min(area.bottom() - 1, cam.Row(v0));
            bool any = false;
            for (int row = r0; row <= r1; ++row)
                for (int col = c0; col <= c1; ++col)
                    if (InsideShape2D(*d.collider2d, cam.UAt(col), cam.VAt(row))) {
                        put(col, row, ch, 0);
                        any = true;
                    }
            if (any) continue;
        }
        // No footprint (or one smaller than a cell): the glyph at the object's place.
        const Vec3 p = d.object->transform().position();
        const int col = cam.Col(cam.U(p)), row = cam.Row(cam.V(p));
        for (std::size_t i = 0; i < d.object->glyph.size(); ++i) put(col + static_cast<int>(i), row, d.object->glyph[i], 0);
    }
    for (const Drawn& d : objects) {
        if (d.car == nullptr) continue;
        const Transform& t = d.object->transform();
        const Vec3 p = t.position();
        const int col = cam.Col(cam.U(p)), row = cam.Row(cam.V(p));
        // The heading as one of eight neighbours: 0 degrees is up the screen, clockwise.
        const Vec3 f = t.forward();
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
