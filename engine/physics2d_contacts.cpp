// Contacts: each step's touching pairs against the last step's, as enter, stay and exit events,
// and their delivery to the components of the colliders' and bodies' objects.
#include "engine/physics2d_impl.h"

namespace tq {

using namespace physics2d_internal;

namespace {

// An object being destroyed, or inside one, receives no more contact calls.
bool Doomed(const SceneObject& g) {
    for (const SceneObject* o = &g; o != nullptr; o = o->parent())
        if (o->IsDestroyPending()) return true;
    return false;
}

// The callback a contact event makes, as a Contact2DHook bit.
unsigned HookOf(const ContactEvent& e) {
    switch (e.phase) {
        case Phase::Enter:
            return e.trigger ? kTouchBegin2D : kHitBegin2D;
        case Phase::Stay:
            return e.trigger ? kTouchStay2D : kHitStay2D;
        case Phase::Exit:
            return e.trigger ? kTouchEnd2D : kHitEnd2D;
    }
    return 0;
}

// The objects one side of a contact reports to: the collider's and its body's, when different.
int TargetsOf(Shape2D& self, Body2D* rb, SceneObject* out[2]) {
    // The second entry is left unset when the result is 1, so callers must read no further than
    // the returned count.
    out[0] = &self.object();
    if (rb != nullptr && &rb->object() != out[0]) {
        out[1] = &rb->object();
        return 2;
    }
    return 1;
}

// Looks at the hook bits of the component types, so DeliverSide can leave before it takes
// references or fills in a Hit2D when nobody listens.
bool AnyListens(SceneObject* const* targets, int n, unsigned hook) {
    for (int i = 0; i < n; ++i)
        for (const auto& c : targets[i]->components())
            if (c->typeInfo().contact2DHooks & hook) return true;
    return false;
}

}  // namespace

// Compares the pairs kept from the last step with the touches found now, by walking both lists
// together in key order. Both must be sorted by key. Events and points are appended to the
// caller's lists, and w.pairs holds the new state before a single callback runs.
void Physics2D::Impl::Evaluate(World2D& w, std::vector<ContactEvent>& events, std::vector<TouchPoint2D>& points) {
    FindTouches(w);

    auto makeEvent = [&](const PairKey& k, Phase ph, bool trigger, Shape2DRecord* a, Shape2DRecord* b, const Ref<Shape2D>& ra,
                         const Ref<Shape2D>& rb) {
        ContactEvent e;
        e.scene = w.scene;
        e.key = k;
        e.phase = ph;
        e.trigger = trigger;
        e.a = ra;
        e.b = rb;
        // The record is null when the collider is already gone, and its body may be null too. That
        // side then has no body in the event and keeps the default velocity, while the reference
        // to the collider is still passed on.
        if (a != nullptr && a->body != nullptr) {
            e.rbA = a->body->rb;
            e.velocityA = a->body->stepVelocity;
        }
        if (b != nullptr && b->body != nullptr) {
            e.rbB = b->body->rb;
            e.velocityB = b->body->stepVelocity;
        }
        return e;
    };
    // The points of every piece of the pair that starts at touchOrder[i]; returns the index
    // after its last piece, and whether any piece was a trigger.
    auto gather = [&](std::size_t i, ContactEvent& e, bool& trigger) {
        const PairKey key = touches[touchOrder[i]].key;
        // One pair can touch in several pieces, which lie next to each other in touchOrder. The
        // event keeps an index into points and not a pointer, because the list may move as it
        // grows.
        e.firstPoint = static_cast<std::uint32_t>(points.size());
        trigger = false;
        for (; i < touchOrder.size() && touches[touchOrder[i]].key == key; ++i) {
            const Touch& t = touches[touchOrder[i]];
            trigger = trigger || t.trigger;
            points.insert(points.end(), touchPoints.begin() + t.firstPoint, touchPoints.begin() + t.firstPoint + t.pointCount);
        }
        e.pointCount = static_cast<std::uint32_t>(points.size() - e.firstPoint);
        return i;
    };

    nextPairs.clear();
    auto pi = w.pairs.begin();
    std::size_t ni = 0;
    while (pi != w.pairs.end() || ni < touchOrder.size()) {
        const PairKey* nowKey = ni < touchOrder.size() ? &touches[touchOrder[ni]].key : nullptr;
        // The smaller key goes first. With (1,2) and (1,5) kept from the last step and (1,5) and
        // (3,4) touching now, (1,2) exits, (1,5) stays and (3,4) enters. When neither flag is set
        // the keys are equal, and both lists move on.
        const bool takePrev = nowKey == nullptr || (pi != w.pairs.end() && pi->first < *nowKey);
        const bool takeNow = pi == w.pairs.end() || (nowKey != nullptr && *nowKey < pi->first);
        if (takePrev) {
            // The kept key holds collider ids, so the records are looked up again instead of being
            // trusted to exist.
            events.push_back(makeEvent(pi->first, Phase::Exit, pi->second.trigger, colliders.Find(pi->first.first),
                                       colliders.Find(pi->first.second), pi->second.a, pi->second.b));
            ++pi;
            continue;
        }
        const Touch& t = touches[touchOrder[ni]];
        const Ref<Shape2D> ra = t.a->collider, rb = t.b->collider;
        ContactEvent e = makeEvent(t.key, takeNow ? Phase::Enter : Phase::Stay, false, t.a, t.b, ra, rb);
        bool trigger = false;
        // Moves ni past the last piece of this pair, so several pieces still make one event. The
        // trigger flag is known only after this, which is why the event is made with false first.
        ni = gather(ni, e, trigger);
        e.trigger = trigger;
        if (!takeNow && pi->second.trigger != trigger) {
            // A trigger that became solid, or the other way round: the old contact ends.
            events.push_back(makeEvent(pi->first, Phase::Exit, pi->second.trigger, t.a, t.b, ra, rb));
            // The same pair begins again as the other kind: its listeners get OnHitEnd2D and then
            // OnTouchBegin2D within one step, or the reverse. The points gathered above go with
            // the new beginning.
            e.phase = Phase::Enter;
        }
        // Filled in key order, which the next walk and the binary search in StillCurrent rely on.
        nextPairs.emplace_back(t.key, PairState{ra, rb, trigger});
        events.push_back(std::move(e));
        if (!takeNow) ++pi;
    }
    w.pairs.swap(nextPairs);
}

// Callbacks may end contacts or unload the scene while events are still waiting. A beginning or a
// stay is therefore reported only while its pair is still kept, and as the same kind; an exit is
// reported regardless, since its pair has already left the list.
bool Physics2D::Impl::StillCurrent(const ContactEvent& e) {
    if (e.phase == Phase::Exit) return true;
    World2D* w = FindWorld(e.scene);
    if (w == nullptr) return false;
    auto it =
        std::lower_bound(w->pairs.begin(), w->pairs.end(), e.key, [](const auto& p, const PairKey& k) { return p.first < k; });
    // The search gives the first key that is not smaller, which may belong to another pair, so the
    // key itself is compared too.
    return it != w->pairs.end() && it->first == e.key && it->second.trigger == e.trigger;
}

// Ends the contacts of one collider, in whichever worlds they are, and returns the exits for the
// caller to deliver. The pairs leave the lists here, so the next Evaluate does not report the same
// exits again. Erasing keeps the rest in order.
std::vector<ContactEvent> Physics2D::Impl::TakeContactsOf(std::uint64_t id) {
    std::vector<ContactEvent> exits;
    for (auto& w : worlds) {
        for (auto it = w->pairs.begin(); it != w->pairs.end();) {
            if (it->first.first != id && it->first.second != id) {
                ++it;
                continue;
            }
            ContactEvent e;
            e.scene = w->scene;
            e.key = it->first;
            e.phase = Phase::Exit;
            e.trigger = it->second.trigger;
            e.a = it->second.a;
            e.b = it->second.b;
            for (int side = 0; side < 2; ++side) {
                // The bodies and velocities come from the records, so an exit carries them only if
                // this runs before the records are erased or lose their body.
                const Shape2DRecord* rec = colliders.Find(side == 0 ? it->first.first : it->first.second);
                if (rec == nullptr || rec->body == nullptr) continue;
                (side == 0 ? e.rbA : e.rbB) = rec->body->rb;
                (side == 0 ? e.velocityA : e.velocityB) = rec->body->stepVelocity;
            }
            exits.push_back(std::move(e));
            it = w->pairs.erase(it);
        }
    }
    return exits;
}

// Reports an event to one of its two sides, with self as the receiver. Nothing is sent once either
// collider is gone, since the callbacks are given the other collider by reference.
void Physics2D::Impl::DeliverSide(const ContactEvent& e, bool sideA, const TouchPoint2D* points) {
    const Ref<Shape2D>& selfRef = sideA ? e.a : e.b;
    const Ref<Shape2D>& otherRef = sideA ? e.b : e.a;
    const Ref<Body2D>& selfRb = sideA ? e.rbA : e.rbB;
    const Ref<Body2D>& otherRb = sideA ? e.rbB : e.rbA;
    Shape2D* self = selfRef.get();
    if (self == nullptr || !otherRef) return;
    const unsigned hook = HookOf(e);
    SceneObject* targetObjects[2];
    const int targetCount = TargetsOf(*self, selfRb.get(), targetObjects);
    if (!AnyListens(targetObjects, targetCount, hook)) return;
    // Callbacks may destroy or add objects and components: the listeners are taken first.
    const Ref<SceneObject> targets[2] = {Ref<SceneObject>(targetObjects[0]),
                                        Ref<SceneObject>(targetCount > 1 ? targetObjects[1] : nullptr)};
    // A callback can set off another delivery, for instance by disabling a collider, so each depth
    // has a Hit2D of its own. They are allocated one by one so that col stays valid when a deeper
    // delivery extends the list.
    if (collisions.size() <= deliverDepth) collisions.push_back(std::make_unique<Hit2D>());
    Hit2D& col = *collisions[deliverDepth];
    ++deliverDepth;
    struct Leave {
        std::size_t& depth;
        // Runs on the early return inside the loop too, so the depth is right again however the
        // delivery ends.
        ~Leave() { --depth; }
    } leave{deliverDepth};
    const Vec2 selfVelocity = sideA ? e.velocityA : e.velocityB;
    const Vec2 otherVelocity = sideA ? e.velocityB : e.velocityA;
    // With a on the left and b on the right the stored normal is (1, 0). Side a receives (-1, 0),
    // pointing from the other collider towards itself, and side b receives it unchanged.
    const float normalSign = sideA ? -1.0f : 1.0f;  // stored normals point from a towards b
    for (int ti = 0; ti < targetCount; ++ti) {
        SceneObject* g = targets[ti].get();
        // Asked again for each object, because the callbacks on the first may have destroyed or
        // deactivated the second.
        if (g == nullptr || !g->activeInTree() || Doomed(*g)) continue;
        // listenerScratch is used as a stack shared by nested deliveries: a deeper one adds its
        // listeners above end and cuts back to its own mark. The entries are read by index, as the
        // list may move when it grows.
        const std::size_t mark = listenerScratch.size();
        for (const auto& c : g->components())
            if (c->typeInfo().contact2DHooks & hook) listenerScratch.emplace_back(c.get());
        const std::size_t end = listenerScratch.size();
        for (std::size_t i = mark; i < end; ++i) {
            Component* c = listenerScratch[i].get();
            if (c == nullptr) continue;
            // An earlier listener may have destroyed a collider or ended the contact. This leaves
            // the loop rather than the method, so that the scratch list is still cut back below.
            if (!selfRef || !otherRef || !StillCurrent(e)) break;
            Shape2D& other = *otherRef.get();
            if (e.trigger) {
                if (e.phase == Phase::Enter) c->OnTouchBegin2D(other);
                if (e.phase == Phase::Stay) c->OnTouchStay2D(other);
                if (e.phase == Phase::Exit) c->OnTouchEnd2D(other);
                continue;
            }
            // Filled in afresh for each listener, so whatever one of them does to it does not
            // reach the next.
            col.collider = &other;
            col.otherShape = selfRef.get();
            col.rigidbody = otherRb.get();
            col.otherBody = selfRb.get();
            col.object = &other.object();
            col.velocityBetween = otherVelocity - selfVelocity;
            col.contacts.clear();
            if (e.phase != Phase::Exit)
                for (std::uint32_t k = 0; k < e.pointCount; ++k) {
                    // firstPoint counts from the start of the list that Evaluate filled, which is
                    // shared by the events of the step.
                    const TouchPoint2D& p = points[e.firstPoint + k];
                    col.contacts.push_back({p.point, p.normal * normalSign, p.separation});
                }
            if (e.phase == Phase::Enter) c->OnHitBegin2D(col);
            if (e.phase == Phase::Stay) c->OnHitStay2D(col);
            if (e.phase == Phase::Exit) c->OnHitEnd2D(col);
        }
        listenerScratch.resize(mark);
        if (!selfRef || !otherRef || !StillCurrent(e)) return;
    }
}

// Side a hears of an event before side b, and events go out in the order they were collected.
// Callbacks run inside this loop, so neither list may be changed until it ends.
void Physics2D::Impl::Deliver(const std::vector<ContactEvent>& events, const std::vector<TouchPoint2D>& points) {
    for (const ContactEvent& e : events) {
        DeliverSide(e, true, points.data());
        DeliverSide(e, false, points.data());
    }
}

}  // namespace tq
