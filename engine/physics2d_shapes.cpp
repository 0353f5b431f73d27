// Colliders: the body each one belongs to, its shape as Box2D fixtures in that body's frame, and
// the key that tells when the shape must be built again; and the collider components.
#include "engine/physics2d_impl.h"

namespace tq {

using namespace physics2d_internal;

// Keeps each collider's fixtures on the Box2D body it belongs to and builds them again only when
// their shape or material changed. SyncCollider drives this: it finds the body, moves the
// collider's record over if that differs, and then passes two tests, first whether the recorded
// inputs still stand, then whether the freshly built pieces give the same key. Only past both are
// fixtures replaced. Detaching clears the key, which forces a build on the next body. Components
// enter and leave through Add and Remove, and their fixtures appear at a later sync.
void Physics2D::Impl::DetachCollider(Shape2DRecord& c) {
    Body2DRecord* b = c.body;
    if (b != nullptr) {
        if (b->body != nullptr)
            for (b2Fixture* f : c.fixtures) b->body->DestroyFixture(f);
        std::erase(b->colliders, &c);
        b->massDirty = true;
        // An implicit body lives only as long as it has colliders. It may be gone after this call,
        // so b must not be used below.
        if (b->implicitOf != nullptr && b->colliders.empty()) EraseBody(*b);
    }
    c.body = nullptr;
    c.fixtures.clear();
    c.key.clear();
}

Body2DRecord& Physics2D::Impl::ImplicitBody(SceneObject& o) {
    auto it = implicitBodies.find(&o);
    if (it != implicitBodies.end()) return *it->second;
    auto b = std::make_unique<Body2DRecord>();
    b->id = nextId++;
    b->object = Ref<SceneObject>(&o);
    b->implicitOf = &o;
    Body2DRecord* raw = &bodies.Add(std::move(b));
    implicitBodies[&o] = raw;
    EnsureBody(*raw);
    return *raw;
}

Body2DRecord& Physics2D::Impl::ResolveBody(Shape2D& col) {
    if (Body2D* rb = col.attachedBody()) return *rb->record_.p;
    return ImplicitBody(col.object());
}

std::vector<Piece> Physics2D::Impl::BuildPieces(const Shape2D& col, const ShapeGeometry2D& shape, const Body2DRecord& b,
                                                std::vector<float>& key) {
    std::vector<Piece> pieces;
    const Transform& ct = col.transform();
    const Transform& bt = b.object->transform();
    const Vec3 bp = bt.position();
    const float ba = ZAngle(bt.rotation());
    const float cs = std::cos(ba), sn = std::sin(ba);
    auto toBody = [&](Vec2 local) {
        const Vec3 w = ct.PointToWorld(Vec3(local.x, local.y, 0));
        const float dx = w.x - bp.x, dy = w.y - bp.y;
        return b2Vec2((cs * dx + sn * dy) / kScale, (-sn * dx + cs * dy) / kScale);
    };
    switch (shape.kind) {
        case ShapeGeometry2D::Kind::Circle: {
            const Vec3 s = ct.worldScale();
            Piece p;
            p.circle = true;
            p.center = toBody(shape.center);
            p.radius = std::fabs(shape.radius) * std::max(std::fabs(s.x), std::fabs(s.y)) / kScale;
            if (p.radius > 0 && p.radius <= kMaxMetres && InWorld(p.center)) pieces.push_back(std::move(p));
            break;
        }
        case ShapeGeometry2D::Kind::Box: {
            const Vec2 h = shape.size * 0.5f;
            const Vec2 c = shape.center;
            Outline o{toBody(c + Vec2(-h.x, -h.y)), toBody(c + Vec2(h.x, -h.y)), toBody(c + Vec2(h.x, h.y)),
                      toBody(c + Vec2(-h.x, h.y))};
            for (Outline& piece : ConvexPieces(o)) pieces.push_back({false, {0, 0}, 0, std::move(piece)});
            break;
        }
        case ShapeGeometry2D::Kind::Polygon: {
            Outline o;
            for (const Vec2& v : shape.points) o.push_back(toBody(v));
            for (Outline& piece : ConvexPieces(o)) pieces.push_back({false, {0, 0}, 0, std::move(piece)});
            break;
        }
        case ShapeGeometry2D::Kind::None:
            break;
    }
    key.clear();
    key.push_back(col.touchOnly ? 1.0f : 0.0f);
    key.push_back(col.friction);
    key.push_back(col.bounce);
    for (const Piece& p : pieces) {
        key.push_back(p.circle ? -1.0f : static_cast<float>(p.points.size()));
        key.push_back(p.center.x);
        key.push_back(p.center.y);
        key.push_back(p.radius);
        for (const b2Vec2& v : p.points) {
            key.push_back(v.x);
            key.push_back(v.y);
        }
    }
    return pieces;
}

void Physics2D::Impl::CheckUpper(Body2DRecord& b) const {
    if (b.upperRound == syncRound) return;
    b.upperRound = syncRound;
    const SceneObject* object = b.object.get();
    if (object == nullptr) return;
    std::vector<detail::LocalPose2D>& chain = b.upperPoses;
    bool stands = !chain.empty();
    std::size_t depth = 0;
    for (const SceneObject* g = object; g != nullptr && stands; g = g->parent(), ++depth) {
        if (depth >= chain.size() || chain[depth].object != g) {
            stands = false;
            break;
        }
        float now[10];
        if (PoseStands(chain[depth], g->transform(), now)) continue;
        // Moved or turned with the body: the same outlines when it keeps its scale and turns
        // about z only, to a pose the body can take. That pose is then the one kept: the checks
        // against it come out as they would against the first.
        stands = b.upperRigid && TurnsAboutZOnly(now) && std::memcmp(now + 7, chain[depth].pose + 7, 3 * sizeof(float)) == 0 &&
                 std::isfinite(now[0]) && std::isfinite(now[1]) && std::isfinite(now[3]) && std::isfinite(now[6]);
        if (!stands) break;
        std::memcpy(chain[depth].pose, now, sizeof now);
        chain[depth].version = g->transform().version();
    }
    if (stands && depth == chain.size()) return;
    CaptureChain(chain, *object);
    // Above the object: turns about z and scales alike in x and y only, so that a turn of the
    // body's object turns its colliders' outlines about the body and nothing else.
    b.upperRigid = TurnsAboutZOnly(chain[0].pose);
    for (std::size_t d = 1; d < chain.size() && b.upperRigid; ++d)
        b.upperRigid = TurnsAboutZOnly(chain[d].pose) && chain[d].pose[7] == chain[d].pose[8];
    ++b.upperGeneration;
}

bool Physics2D::Impl::KeyInputsStand(Shape2DRecord& c, const Shape2D& col) const {
    if (c.key.empty() || c.body == nullptr || c.keyTrigger != (col.touchOnly ? 1.0f : 0.0f) || c.keyFriction != col.friction ||
        c.keyBounce != col.bounce || !col.HasShape(c.keyShape))
        return false;
    CheckUpper(*c.body);
    if (c.keyUpperGeneration != c.body->upperGeneration || c.body->upperPoses.empty()) return false;
    // The objects below the body's, unmoved, and the last of them right under the body's.
    const SceneObject* g = &col.object();
    for (detail::LocalPose2D& level : c.keyPoses) {
        if (g == nullptr || level.object != g) return false;
        float now[10];
        if (!PoseStands(level, g->transform(), now)) return false;
        g = g->parent();
    }
    return g == c.body->upperPoses[0].object;
}

void Physics2D::Impl::CaptureKeyInputs(Shape2DRecord& c, const Shape2D& col, ShapeGeometry2D shape) const {
    c.keyPoses.clear();
    const SceneObject* top = c.body != nullptr ? c.body->object.get() : nullptr;
    for (const SceneObject* g = &col.object(); g != nullptr && g != top; g = g->parent()) {
        detail::LocalPose2D& p = c.keyPoses.emplace_back();
        p.object = g;
        p.version = g->transform().version();
        CapturePose(g->transform(), p.pose);
    }
    if (c.body != nullptr) {
        CheckUpper(*c.body);
        c.keyUpperGeneration = c.body->upperGeneration;
    }
    c.keyShape = std::move(shape);
    c.keyTrigger = col.touchOnly ? 1.0f : 0.0f;
    c.keyFriction = col.friction;
    c.keyBounce = col.bounce;
}

// Compares within kKeyEpsilon, so that rounding from a moved body does not rebuild fixtures. A NaN
// counts as different.
bool Physics2D::Impl::SameKey(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= kKeyEpsilon)) return false;
    return true;
}

void Physics2D::Impl::SyncCollider(Shape2DRecord& c) {
    Shape2D* col = c.collider.get();
    if (col == nullptr) return;
    const bool sameBody = c.body != nullptr && c.body->body != nullptr && c.keyBodyGeneration == bodyGeneration;
    // Most colliders stand still: their settings as they were, and no pose written anywhere up
    // their chain (the body's object is on it) since they were last found standing.
    if (sameBody && c.keyStamp != 0 && !c.key.empty() && c.keyTrigger == (col->touchOnly ? 1.0f : 0.0f) &&
        c.keyFriction == col->friction && c.keyBounce == col->bounce && !col->transform().ChangedSince(c.keyStamp) &&
        col->HasShape(c.keyShape))
        return;
    c.keyStamp = 0;
    // The collider's body is found again only when a body came or went since it was found, or
    // when the collider's object or a parent changed (then its key inputs do not stand either).
    if (sameBody && KeyInputsStand(c, *col)) {
        c.keyStamp = Transform::LatestVersion();
        return;
    }
    ShapeGeometry2D shape = col->Shape();
    Body2DRecord& target = ResolveBody(*col);
    c.keyBodyGeneration = bodyGeneration;
    if (c.body != &target) {
        DetachCollider(c);
        c.body = &target;
        target.colliders.push_back(&c);
    }
    if (target.body == nullptr) return;
    if (KeyInputsStand(c, *col)) {
        c.keyStamp = Transform::LatestVersion();
        return;
    }
    std::vector<float> key;
    std::vector<Piece> pieces = BuildPieces(*col, shape, target, key);
    CaptureKeyInputs(c, *col, std::move(shape));
    c.keyStamp = Transform::LatestVersion();
    if (!c.fixtures.empty() || !c.key.empty()) {
        if (SameKey(key, c.key)) return;
    }
    for (b2Fixture* f : c.fixtures) target.body->DestroyFixture(f);
    c.fixtures.clear();
    c.key = std::move(key);
    target.massDirty = true;
    for (const Piece& p : pieces) {
        b2FixtureDef def;
        b2CircleShape circle;
        b2PolygonShape polygon;
        if (p.circle) {
            circle.m_p = p.center;
            circle.m_radius = p.radius;
            def.shape = &circle;
        } else {
            if (!PolygonTakes(p.points)) continue;
            polygon.Set(p.points.data(), static_cast<int32>(p.points.size()));
            def.shape = &polygon;
        }
        def.density = 0;  // ApplyMass spreads the body's mass
        def.friction = Held(col->friction, 0, Limits::kMaxFriction, 0);
        def.restitution = Held(col->bounce, 0, Limits::kMaxBounce, 0);
        def.isSensor = col->touchOnly;
        def.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);
        c.fixtures.push_back(target.body->CreateFixture(&def));
    }
}

void Physics2D::Add(Shape2D& c) {
    // Already registered: a second Add would leave two records for one collider.
    if (c.record_.p != nullptr) return;
    auto r = std::make_unique<Shape2DRecord>();
    r->id = impl_->nextId++;
    r->collider = Ref<Shape2D>(&c);
    c.record_.p = r.get();
    c.module_.p = this;
    impl_->colliders.Add(std::move(r));
}

void Physics2D::Remove(Shape2D& c) {
    Shape2DRecord* r = c.record_.p;
    if (r == nullptr) return;
    // The contacts end first, while the collider still knows its body; the exits are reported
    // once the collider is gone from the world, so a callback may change the world freely.
    std::vector<ContactEvent> exits = impl_->TakeContactsOf(r->id);
    impl_->DetachCollider(*r);
    // Cleared before the exits are delivered, so that Add accepts the collider again from within a
    // callback.
    c.record_.p = nullptr;
    c.module_.p = nullptr;
    impl_->colliders.Erase(r->id);
    impl_->Deliver(exits);
}

Body2D* Shape2D::attachedBody() const {
    // Every physics step asks this for every collider: no lists built on the way.
    for (SceneObject* g = &object(); g != nullptr; g = g->parent())
        for (const auto& c : g->components())
            if (auto* rb = dynamic_cast<Body2D*>(c.get()); rb != nullptr && rb->record_.p != nullptr) return rb;
    return nullptr;
}

void Shape2D::OnEnabled() { engine().RequireModule<Physics2D>().Add(*this); }

void Shape2D::OnDisabled() {
    // Uses the module that took the collider in; null means it was not added or is already
    // removed.
    if (module_.p != nullptr) module_.p->Remove(*this);
}

ShapeGeometry2D BoxShape2D::Shape() const {
    ShapeGeometry2D s;
    s.kind = ShapeGeometry2D::Kind::Box;
    s.center = offset;
    s.size = size;
    return s;
}

ShapeGeometry2D CircleShape2D::Shape() const {
    ShapeGeometry2D s;
    s.kind = ShapeGeometry2D::Kind::Circle;
    s.center = offset;
    s.radius = radius;
    return s;
}

ShapeGeometry2D PolygonShape2D::Shape() const {
    ShapeGeometry2D s;
    s.kind = ShapeGeometry2D::Kind::Polygon;
    // The offset goes into each point and center stays zero, unlike the box and circle.
    for (const Vec2& p : points) s.points.push_back(p + offset);
    return s;
}

// Must mirror Shape field by field: a mismatch would make KeyInputsStand fail at each sync and
// build the pieces every time.
bool BoxShape2D::HasShape(const ShapeGeometry2D& s) const {
    return s.kind == ShapeGeometry2D::Kind::Box && s.center == offset && s.size == size && s.radius == 0 && s.points.empty();
}

bool CircleShape2D::HasShape(const ShapeGeometry2D& s) const {
    return s.kind == ShapeGeometry2D::Kind::Circle && s.center == offset && s.radius == radius && s.size == Vec2(0, 0) &&
           s.points.empty();
}

bool PolygonShape2D::HasShape(const ShapeGeometry2D& s) const {
    if (s.kind != ShapeGeometry2D::Kind::Polygon || s.center != Vec2(0, 0) || s.size != Vec2(0, 0) || s.radius != 0 ||
        s.points.size() != points.size())
        return false;
    // The same sum as in Shape, so exact comparison holds for unchanged points.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i] + offset != s.points[i]) return false;
    return true;
}

TQ_REGISTER(Shape2D);
TQ_REGISTER(BoxShape2D);
TQ_REGISTER(CircleShape2D);
TQ_REGISTER(PolygonShape2D);

}  // namespace tq
