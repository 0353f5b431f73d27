// The 2D physics module's lifetime, its worlds (one a scene) and their gravity.
#include "engine/physics2d_impl.h"

namespace tq {

using namespace physics2d_internal;

Physics2D::Impl::~Impl() {
    // Bodies go with their worlds; the records only point into them.
    for (auto& b : bodies) b->body = nullptr;
    worlds.clear();
}

World2D& Physics2D::Impl::WorldFor(Scene* s) {
    if (World2D* w = FindWorld(s)) return *w;
    auto w = std::make_unique<World2D>();
    w->scene = s;
    w->world = std::make_unique<b2World>(ToB2(owner.gravity_));
    // Contacts are evaluated every step whatever the bodies do, and bodies whose contacts
    // the game counts must keep reacting: nothing sleeps.
    w->world->SetAllowSleeping(false);
    worlds.push_back(std::move(w));
    return *worlds.back();
}

Physics2D::Physics2D() : impl_(std::make_unique<Impl>(*this)) {}

Physics2D::~Physics2D() {
    for (auto& c : impl_->colliders)
        if (Shape2D* col = c->collider.get()) {
            col->record_.p = nullptr;
            col->module_.p = nullptr;
        }
    for (auto& b : impl_->bodies)
        if (Body2D* rb = b->rb.get()) {
            rb->record_.p = nullptr;
            rb->module_.p = nullptr;
        }
}

Physics2D& Physics2D::Of(Engine& engine) { return engine.RequireModule<Physics2D>(); }

void Physics2D::SetGravity(Vec2 g) {
    g = Held(g, Limits::kMaxGravity);
    gravity_ = g;
    for (auto& w : impl_->worlds) w->world->SetGravity(ToB2(g));
}

Vec2 Physics2D::gravity(Scene& scene) { return FromB2(impl_->WorldFor(&scene).world->GetGravity()); }

void Physics2D::SetGravity(Scene& scene, Vec2 g) {
    impl_->WorldFor(&scene).world->SetGravity(ToB2(Held(g, Limits::kMaxGravity)));
}

void Physics2D::ObjectDestroyed(SceneObject& o) {
    auto it = impl_->implicitBodies.find(&o);
    if (it != impl_->implicitBodies.end()) impl_->EraseBody(*it->second);
}

void Physics2D::SceneUnloading(Scene& s) {
    World2D* w = impl_->FindWorld(&s);
    if (w == nullptr) return;
    for (auto& b : impl_->bodies)
        if (b->world == w) {
            impl_->DestroyBox2DBody(*b);
            b->world = nullptr;
        }
    std::erase_if(impl_->worlds, [&](const auto& p) { return p.get() == w; });
}

void World2DSettings::OnEnabled() {
    if (Scene* s = object().scene()) {
        engine().RequireModule<Physics2D>().SetGravity(*s, gravity);
        engine().RequireModule<Physics2D>().SetRealTime(*s, realTime);
        engine().RequireModule<Physics2D>().SetContinuous(*s, continuous);
    }
}

TQ_REGISTER(World2DSettings);

}  // namespace tq
