// 2D physics: which pairs report contacts and when, bodies and objects kept in step (type switch,
// re-parenting, impulses), and contacts ending safely when colliders go away.
#include "engine/physics2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include <box2d/box2d.h>

#include "engine/engine.h"

using namespace tq;

namespace {

// Records every contact call as "Kind:otherTag".
class ContactLog : public Component {
public:
    TQ_TYPE_NAME("Test.ContactLog")
    std::vector<std::string> events;
    std::optional<Hit2D> firstCollision;
    // Lets a test act from inside a contact call. It runs after the event is recorded, so the log
    // holds the event even when the hook destroys or deactivates an object.
    std::function<void(ContactLog&, const std::string& kind, Shape2D& other)> onContact;

    std::string Last() const { return events.empty() ? "" : events.back(); }
    // Counts by prefix: "TriggerEnter" counts enters whatever the tag, "TriggerEnter:A" those from
    // tags that begin with A.
    int Count(const std::string& kind) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [&](const std::string& e) { return e.compare(0, kind.size(), kind) == 0; }));
    }
    void OnTouchBegin2D(Shape2D& o) override { Add("TriggerEnter", o); }
    void OnTouchStay2D(Shape2D& o) override { Add("TriggerStay", o); }
    void OnTouchEnd2D(Shape2D& o) override { Add("TriggerExit", o); }
    void OnHitBegin2D(Hit2D& c) override {
        if (!firstCollision) firstCollision = c;
        Add("CollisionEnter", *c.collider);
    }
    void OnHitStay2D(Hit2D& c) override { Add("CollisionStay", *c.collider); }
    void OnHitEnd2D(Hit2D& c) override { Add("CollisionExit", *c.collider); }
    static void Bind(ClassBinder<ContactLog>&) {}

private:
    void Add(const std::string& kind, Shape2D& other) {
        events.push_back(kind + ":" + other.tag());
        if (onContact) onContact(*this, kind, other);
    }
};
TQ_REGISTER(ContactLog);

using BodyKind = std::optional<BodyType2D>;  // nullopt: a collider without a Body2D
constexpr auto kDynamic = BodyType2D::Dynamic;
constexpr auto kKinematic = BodyType2D::Kinematic;
constexpr auto kStatic = BodyType2D::Static;

// GoogleTest builds a new fixture for each test, so the engine and its worlds start afresh. engine
// is declared first because scene and physics are initialised from it.
class Physics2DTest : public ::testing::Test {
protected:
    Engine engine;
    Scene& scene = engine.CreateScene("Physics", 0);
    Physics2D& physics = engine.RequireModule<Physics2D>();

    // pos is a world position, under a parent too. The tag equals the name because ContactLog
    // records the other side's tag; without it expected strings such as "TriggerEnter:A" would not
    // match.
    SceneObject* Make(const std::string& name, Vec2 pos, BodyKind body, Transform* parent = nullptr) {
        SceneObject* g = engine.CreateObject(name, parent);
        g->tag = name;
        g->transform().SetPosition(Vec3(pos, 0));
        if (body) g->CreateComponent<Body2D>()->bodyType = *body;
        g->CreateComponent<ContactLog>();
        return g;
    }
    SceneObject* MakeBox(const std::string& name, Vec2 pos, Vec2 size, BodyKind body, bool trigger, Transform* parent = nullptr) {
        SceneObject* g = Make(name, pos, body, parent);
        auto* c = g->CreateComponent<BoxShape2D>();
        c->size = size;
        c->touchOnly = trigger;
        return g;
    }
    static ContactLog& Log(SceneObject* g) { return *g->ComponentOn<ContactLog>(); }
    void Steps(int n) { engine.RunFrames(n, 0.02); }  // one physics step per frame
};

TEST_F(Physics2DTest, EachKindOfPairReportsEnterStayExitOrNothing) {
    struct Case {
        const char* name;
        BodyKind a;
        bool aTrigger;
        BodyKind b;
        bool bTrigger;
        const char* kind;  // "Trigger", "Collision" or "" for no report
    };
    // One trigger in the pair makes it a Trigger pair, and a pair with both sides static reports
    // nothing. Box2D by itself makes no contact between two bodies unless one is dynamic, so the
    // rows with kinematic against static or kinematic ask more of the module than the library
    // gives.
    const Case cases[] = {
        {"dynamic solid / static solid", kDynamic, false, std::nullopt, false, "Collision"},
        {"dynamic solid / static trigger", kDynamic, false, std::nullopt, true, "Trigger"},
        {"dynamic trigger / dynamic solid", kDynamic, true, kDynamic, false, "Trigger"},
        {"dynamic solid / dynamic solid", kDynamic, false, kDynamic, false, "Collision"},
        {"dynamic solid / kinematic solid", kDynamic, false, kKinematic, false, "Collision"},
        {"kinematic trigger / static solid", kKinematic, true, std::nullopt, false, "Trigger"},
        {"kinematic solid / static trigger", kKinematic, false, std::nullopt, true, "Trigger"},
        {"kinematic solid / static solid", kKinematic, false, std::nullopt, false, "Collision"},
        {"kinematic solid / kinematic solid", kKinematic, false, kKinematic, false, "Collision"},
        {"kinematic trigger / kinematic trigger", kKinematic, true, kKinematic, true, "Trigger"},
        {"kinematic trigger / static-type body", kKinematic, true, kStatic, false, "Trigger"},
        {"static trigger / static solid", std::nullopt, true, std::nullopt, false, ""},
        {"static-type body / static solid", kStatic, false, std::nullopt, false, ""},
    };
    // Without gravity the dynamic bodies stay where they are placed, clear of each other until the
    // test moves one.
    physics.SetGravity(Vec2(0, 0));
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 1000;  // each case far from the others
        SceneObject* b = MakeBox("B", {x, 0}, {100, 50}, c.b, c.bTrigger);
        SceneObject* a = MakeBox("A", {x, 300}, {30, 30}, c.a, c.aTrigger);
        Steps(3);
        EXPECT_TRUE(Log(a).events.empty() && Log(b).events.empty());

        // The half heights 15 and 25 add up to 40, so at a distance of 37 the boxes overlap by 3.
        a->transform().SetPosition(Vec3(x, 37, 0));  // moved by code: 3 units into B
        // Five steps in contact give one enter and then one stay a step: 1 + 4 = 5 events on
        // either side.
        Steps(5);
        const std::string k = c.kind;
        if (k.empty()) {
            EXPECT_TRUE(Log(a).events.empty()) << Log(a).events.front();
            EXPECT_TRUE(Log(b).events.empty());
        } else {
            for (auto [self, other] : {std::pair{a, "B"}, std::pair{b, "A"}}) {
                const ContactLog& l = Log(self);
                ASSERT_FALSE(l.events.empty());
                EXPECT_EQ(l.events.front(), k + "Enter:" + other);
                EXPECT_EQ(l.Count(k + "Enter"), 1);
                EXPECT_EQ(l.Count(k + "Stay"), 4);
                EXPECT_EQ(l.Count(k + "Exit"), 0);
                EXPECT_EQ(static_cast<int>(l.events.size()), 5) << "only " << k << " calls";
            }
        }
        // Leaving must end the contact once, with the exit as the last event; three steps leave
        // time for a wrong extra call to show.
        a->transform().SetPosition(Vec3(x, 300, 0));
        Steps(3);
        if (!k.empty()) {
            for (SceneObject* self : {a, b}) {
                EXPECT_EQ(Log(self).Count(k + "Exit"), 1);
                EXPECT_EQ(Log(self).Last(), k + "Exit:" + (self == a ? "B" : "A"));
            }
        }
        engine.Destroy(a);
        engine.Destroy(b);
        Steps(1);
    }
}

TEST_F(Physics2DTest, KinematicCoinSwitchedToDynamicFallsThroughSlotOntoFloor) {
    SceneObject* floor = MakeBox("Floor", {0, 0}, {1000, 20}, std::nullopt, false);
    // The slot spans y from 30 to 90. The coin, radius 20, comes to rest at 30 and then covers 10
    // to 50, so it still overlaps the slot and no exit is due.
    MakeBox("Slot03", {0, 60}, {200, 60}, std::nullopt, true);
    SceneObject* coin = Make("Coin", {0, 400}, kKinematic);
    coin->CreateComponent<CircleShape2D>()->radius = 20;
    auto* rb = coin->ComponentOn<Body2D>();

    Steps(30);
    EXPECT_FLOAT_EQ(coin->transform().position().y, 400) << "a kinematic body ignores gravity";
    EXPECT_TRUE(Log(coin).events.empty());

    rb->bodyType = BodyType2D::Dynamic;
    // Updating velocity before position, as Box2D does, gives 981 × 0.0004 × (1 + 2 + ... + 15),
    // about 47 units rather than the 44 of the exact formula, and a speed of about 294; the bounds
    // below leave room for both.
    Steps(15);
    const float drop = 400 - coin->transform().position().y;
    EXPECT_GT(drop, 40);  // 9.81 m/s² at 100 units a metre: about 44 units in 0.3 s
    EXPECT_LT(drop, 50);
    EXPECT_LT(rb->velocity().y, -250);

    Steps(100);
    const ContactLog& log = Log(coin);
    EXPECT_EQ(log.Count("TriggerEnter:Slot03"), 1);
    EXPECT_EQ(log.Count("TriggerExit"), 0) << "the coin rests inside the slot";
    EXPECT_EQ(log.Count("CollisionEnter:Floor"), 1);
    // std::find gives an iterator, so a smaller one means an earlier event. A missing event would
    // give end(), which is why the counts are checked first.
    EXPECT_LT(std::find(log.events.begin(), log.events.end(), "TriggerEnter:Slot03"),
              std::find(log.events.begin(), log.events.end(), "CollisionEnter:Floor"));
    EXPECT_NEAR(coin->transform().position().y, 30, 1.5f) << "resting on the floor's top at 10";
    EXPECT_NEAR(rb->velocity().y, 0, 1);

    ASSERT_TRUE(log.firstCollision);
    const Hit2D& hit = *log.firstCollision;
    // In the hit given to the coin, object and rigidbody describe the other side, the floor, which
    // has no Body2D and so gives null, while otherBody is the coin's own body.
    EXPECT_EQ(hit.object, floor);
    EXPECT_EQ(hit.otherBody, rb);
    EXPECT_EQ(hit.rigidbody, nullptr);
    // The velocity is the other side's minus the receiver's: the floor's 0 minus the coin's
    // negative fall speed is positive.
    EXPECT_GT(hit.velocityBetween.y, 100) << "the floor comes up at the falling coin";
    ASSERT_GT(hit.contactCount(), 0);
    EXPECT_NEAR(hit.contacts[0].normal.y, 1, 1e-3) << "from the floor towards the coin";
    EXPECT_NEAR(hit.contacts[0].point.y, 10, 2);
    // The floor's own record of the same contact must be the mirror image: the coin as object and
    // the normal turned round.
    EXPECT_EQ(Log(floor).firstCollision->object, coin);
    EXPECT_NEAR(Log(floor).firstCollision->contacts[0].normal.y, -1, 1e-3);
}

TEST_F(Physics2DTest, ContactEndsWhenAColliderStopsTakingPart) {
    struct Case {
        const char* name;
        std::function<void(SceneObject* a)> stop;
        bool exitAtOnce;     // reported during the call, not at the next step
        bool selfHearsExit;  // a's own components receive the exit too
        std::function<void(SceneObject* a)> resume;
    };
    // The rows differ in when the change is noticed. SetEnabled and SetActiveFlag act during the
    // call; simulated is a plain field and a destroyed component goes later, so both show up at
    // the next step. The last row's replacement box must be touchOnly again, or it would log
    // Collision calls.
    const Case cases[] = {
        {"collider disabled", [](SceneObject* a) { a->ComponentOn<Shape2D>()->SetEnabled(false); }, true, true,
         [](SceneObject* a) { a->ComponentOn<Shape2D>()->SetEnabled(true); }},
        {"object deactivated", [](SceneObject* a) { a->SetActiveFlag(false); }, true, false,
         [](SceneObject* a) { a->SetActiveFlag(true); }},
        {"body not simulated", [](SceneObject* a) { a->ComponentOn<Body2D>()->simulated = false; }, false, true,
         [](SceneObject* a) { a->ComponentOn<Body2D>()->simulated = true; }},
        {"collider destroyed", [this](SceneObject* a) { engine.Destroy(a->ComponentOn<Shape2D>()); }, false, true,
         [](SceneObject* a) { a->CreateComponent<BoxShape2D>()->touchOnly = true; }},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 1000;
        SceneObject* b = MakeBox("B", {x, 0}, {100, 100}, std::nullopt, false);
        SceneObject* a = MakeBox("A", {x, 0}, {20, 20}, kKinematic, true);
        Steps(2);
        ASSERT_EQ(Log(b).events, (std::vector<std::string>{"TriggerEnter:A", "TriggerStay:A"}));

        c.stop(a);
        EXPECT_EQ(Log(b).Count("TriggerExit:A"), c.exitAtOnce ? 1 : 0);
        // Three steps, not one, so that a second exit or a late stay would show up in the log.
        Steps(3);
        EXPECT_EQ(Log(b).Count("TriggerExit:A"), 1);
        EXPECT_EQ(Log(b).Last(), "TriggerExit:A") << "nothing after the exit";
        EXPECT_EQ(Log(a).Count("TriggerExit:B"), c.selfHearsExit ? 1 : 0);

        c.resume(a);
        Steps(1);
        // The log is not cleared in between, so the total of 2 is the first enter plus one new
        // one.
        EXPECT_EQ(Log(b).Count("TriggerEnter:A"), 2) << "taking part again is a new contact";
        engine.Destroy(a);
        engine.Destroy(b);
        Steps(1);
    }
}

TEST_F(Physics2DTest, KnifeReparentedToTheTurningPieceItHitsTurnsWithIt) {
    // The knife flies up, sticks in the piece it touches and turns with the wheel; a probe
    // where the knife ends up must see the knife arrive there, through the physics step.
    class Knife : public Component {
    public:
        TQ_TYPE_NAME("Test.Knife")
        bool move = true;
        void Update() override {
            if (move) transform().Translate(Vec3(0, 10, 0), true);
        }
        // move is cleared before re-parenting, and later touches, such as the probe's, return
        // early; the knife stays with the first thing it hit.
        void OnTouchBegin2D(Shape2D& other) override {
            if (!move) return;
            move = false;
            transform().SetParent(&other.transform());
        }
        static void Bind(ClassBinder<Knife>&) {}
    };
    class Spin : public Component {
    public:
        TQ_TYPE_NAME("Test.Spin")
        float degreesPerFrame = 0;
        void Update() override { transform().Rotate(Vec3(0, 0, degreesPerFrame)); }
        static void Bind(ClassBinder<Spin>&) {}
    };
    for (const bool knifeHasBody : {true, false}) {
        SCOPED_TRACE(knifeHasBody ? "knife with a kinematic body" : "knife without a body");
        SceneObject* wheel = Make("Wheel", {0, 0}, kKinematic);
        auto* spin = wheel->CreateComponent<Spin>();
        SceneObject* piece = MakeBox("Piece", {0, 100}, {60, 60}, std::nullopt, false, &wheel->transform());
        // The tip starts at -180 and the piece's lower edge is at 70, 250 units away, so at 10
        // units a frame the hit is due after about 25 frames, well within the 60 the loop allows.
        SceneObject* knife = MakeBox("Knife", {0, -200}, {10, 40}, knifeHasBody ? BodyKind(kKinematic) : std::nullopt, true);
        auto* k = knife->CreateComponent<Knife>();
        for (int i = 0; i < 60 && k->move; ++i) Steps(1);
        ASSERT_FALSE(k->move);
        EXPECT_EQ(knife->parent(), piece);
        // A collider belongs to the nearest body at or above its object: the knife's own if it has
        // one, otherwise the wheel's, because the piece in between has none.
        EXPECT_EQ(knife->ComponentOn<Shape2D>()->attachedBody(),
                  knifeHasBody ? knife->ComponentOn<Body2D>() : wheel->ComponentOn<Body2D>());

        const Vec3 stuck = knife->transform().position();
        // A quarter turn maps (x, y) to (-y, x): a knife stuck at (0, 50) ends at (-50, 0). The
        // probe is put there before the wheel turns, so it can see the arrival.
        const Vec2 expected(-stuck.y, stuck.x);  // after a quarter turn counter-clockwise
        SceneObject* probe = MakeBox("Probe", expected, {20, 20}, std::nullopt, true);
        // 30 frames of 3 degrees make the 90; the two still frames after them let the last event
        // be a stay from a knife at rest.
        spin->degreesPerFrame = 3;
        Steps(30);
        spin->degreesPerFrame = 0;
        Steps(2);
        EXPECT_NEAR(knife->transform().position().x, expected.x, 0.5f);
        EXPECT_NEAR(knife->transform().position().y, expected.y, 0.5f);
        EXPECT_EQ(Log(probe).Count("TriggerEnter:Knife"), 1);
        // For a knife stuck at (0, 50) the probe reaches about 61 units from the wheel's centre,
        // while the piece's inner edge stays at least 70 away, so the piece must pass without a
        // touch.
        EXPECT_EQ(Log(probe).Count("TriggerEnter:Piece"), 0);
        EXPECT_EQ(Log(probe).Last(), "TriggerStay:Knife") << "still there once the wheel stopped";
        // A knife without a body became part of the wheel's body: no contact within one body.
        EXPECT_EQ(Log(knife).Count("TriggerExit:Piece"), knifeHasBody ? 0 : 1);
        engine.Destroy(wheel);
        engine.Destroy(knife);
        engine.Destroy(probe);
        Steps(1);
    }
}

TEST_F(Physics2DTest, ASweptBodyTouchesWhatItTurnsPastBetweenTwoSteps) {
    class Spin : public Component {
    public:
        TQ_TYPE_NAME("Test.SweptSpin")
        void Update() override { transform().Rotate(Vec3(0, 0, 30)); }
        static void Bind(ClassBinder<Spin>&) {}
    };
    // A peg on a wheel that turns 30 degrees a step passes a pointer it can touch over about 7
    // degrees: every step it stands 15 degrees to one side or the other.
    struct Case {
        bool swept, dynamicBodyInTheWorld;
        int touches;
    };
    // In 24 steps of 30 degrees the wheel makes two turns, and the peg passes the pointer once a
    // turn, hence 2. The last two rows expect the same result whether or not a dynamic body makes
    // the world take Box2D's step.
    const Case cases[] = {{false, false, 0}, {true, false, 2}, {true, true, 2}};
    physics.SetGravity(Vec2(0, 0));
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.swept ? "swept" : "not swept") + (c.dynamicBodyInTheWorld ? ", Box2D's world" : ", a still world"));
        x += 1000;
        SceneObject* wheel = Make("Wheel", {x, 0}, kKinematic);
        wheel->ComponentOn<Body2D>()->sweptContacts = c.swept;
        // 0.2618 radians is 15 degrees. The circles touch when their centres are within 16 units:
        // at the closest point of the pass they are 10 apart, but where the peg stands after a
        // step they are at least about 52 apart.
        SceneObject* peg = Make("Peg", {x + 200 * std::sin(0.2618f), 200 * std::cos(0.2618f)}, std::nullopt, &wheel->transform());
        peg->CreateComponent<CircleShape2D>()->radius = 8;
        SceneObject* pointer = Make("Pointer", {x, 190}, std::nullopt);
        pointer->CreateComponent<CircleShape2D>()->radius = 8;
        // The crate is out of the wheel's reach and nothing pulls it, so it does not disturb the
        // contacts; its dynamic body alone makes the difference between the last two rows.
        SceneObject* crate = c.dynamicBodyInTheWorld ? MakeBox("Crate", {x, -600}, {20, 20}, kDynamic, false) : nullptr;
        Steps(1);
        wheel->CreateComponent<Spin>();
        Steps(24);  // two turns
        EXPECT_EQ(Log(pointer).Count("CollisionEnter:Peg"), c.touches);
        EXPECT_EQ(Log(pointer).Count("CollisionExit:Peg"), c.touches);
        EXPECT_EQ(Log(pointer).Count("CollisionStay"), 0);  // each touch ends at the next step
        // The hit must carry contact points even though the shapes do not overlap at either end of
        // the step.
        if (c.touches > 0) {
            EXPECT_FALSE(Log(pointer).firstCollision->contacts.empty());
        }
        // The peg is a child of the wheel and goes with it; crate is null in the rows without a
        // dynamic body.
        for (SceneObject* g : {wheel, pointer, crate})
            if (g != nullptr) engine.Destroy(g);
        Steps(1);
    }
}

TEST_F(Physics2DTest, DestroyingObjectsInContactReportsExitsAndNeverDangles) {
    MakeBox("Ground", {0, 0}, {400, 40}, std::nullopt, false);
    SceneObject* crate = MakeBox("Crate", {0, 45}, {50, 50}, kDynamic, false);
    SceneObject* sensor = MakeBox("Sensor", {100, 0}, {40, 100}, kKinematic, true);
    // A body whose collider sits on a child, touching the sensor too.
    SceneObject* holder = Make("Holder", {100, 20}, kKinematic);
    // Held has no body of its own, so its contacts count for Holder's body, and Holder's log must
    // receive them.
    MakeBox("Held", {100, 20}, {10, 10}, std::nullopt, false, &holder->transform());
    Steps(10);
    ASSERT_EQ(Log(crate).Count("CollisionEnter:Ground"), 1);
    ASSERT_EQ(Log(sensor).Count("TriggerEnter:Ground"), 1);
    ASSERT_EQ(Log(holder).Count("TriggerEnter:Sensor"), 1) << "a body's object hears its child colliders";

    // The sensor destroys what it touches from inside a contact call; the ground goes at the end
    // of the frame while the crate still rests on it.
    Log(sensor).onContact = [this](ContactLog&, const std::string& kind, Shape2D& other) {
        // Waits for a stay because the enter was delivered during the ten steps above. The ground
        // also touches the crate, whose contact is thus ended by a destruction that began in
        // another pair's call.
        if (kind == "TriggerStay" && other.HasTag("Ground")) engine.Destroy(&other.object());
    };
    Steps(1);
    EXPECT_EQ(Log(crate).Last(), "CollisionExit:Ground");
    EXPECT_EQ(Log(sensor).Count("TriggerExit:Ground"), 1);
    // Ten steps of free fall are about 21 units, from 45 to about 24, well below the 40 that is
    // checked.
    Steps(10);
    EXPECT_LT(crate->transform().position().y, 40) << "nothing holds the crate any more";

    // Destroying a body's object ends its child collider's contacts.
    engine.Destroy(holder);
    Steps(1);
    EXPECT_EQ(Log(sensor).Count("TriggerExit:Held"), 1);

    // A contact call that deactivates its own object in the middle of the delivery.
    SceneObject* a = MakeBox("A", {1000, 0}, {20, 20}, kKinematic, true);
    SceneObject* b = MakeBox("B", {1000, 0}, {20, 20}, std::nullopt, false);
    // Deactivates a while the pair's enter is still being delivered. Whichever side is told first,
    // b's log must end with the exit, and a, inactive by then, hears no exit of its own.
    Log(a).onContact = [a](ContactLog&, const std::string& kind, Shape2D&) {
        if (kind == "TriggerEnter") a->SetActiveFlag(false);
    };
    Steps(2);
    ASSERT_FALSE(Log(b).events.empty());
    EXPECT_EQ(Log(b).Last(), "TriggerExit:A") << "no enter after a has left";
    EXPECT_EQ(Log(a).events, (std::vector<std::string>{"TriggerEnter:B"}));

    // A scene unloaded, and an engine shut down, with contacts alive.
    engine.RegisterScene(7, "Extra", [this](Scene&, std::string&) {
        MakeBox("X", {0, 0}, {50, 50}, kKinematic, true);
        MakeBox("Y", {0, 0}, {50, 50}, std::nullopt, false);
        return true;
    });
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("Extra", true, error)) << error;
    Steps(2);
    engine.UnloadScene("Extra");
    // Nothing is checked after these steps; they run so that a contact still pointing at the
    // unloaded X or Y would be used.
    Steps(2);
    // Z and W are left touching when the test ends, so the fixture destroys the engine with a
    // contact still open.
    MakeBox("Z", {1000, 500}, {50, 50}, kKinematic, true);
    SceneObject* w = MakeBox("W", {1000, 500}, {50, 50}, std::nullopt, false);
    Steps(2);
    EXPECT_EQ(Log(w).Count("TriggerEnter:Z"), 1);
}

TEST_F(Physics2DTest, PrizesThrownInWithImpulsesSettleInTheBoxAndTheClawStopsOnContact) {
    // The inside of the box runs from -200 to 200 with the floor's top at 0, which gives the
    // limits checked at the end.
    MakeBox("Floor", {0, -10}, {600, 20}, std::nullopt, false);
    MakeBox("WallL", {-210, 200}, {20, 420}, std::nullopt, false);
    MakeBox("WallR", {210, 200}, {20, 420}, std::nullopt, false);
    SceneObject* prize = Make("Prize", {0, 0}, kDynamic);
    prize->CreateComponent<BoxShape2D>()->size = Vec2(30, 30);
    prize->SetActiveFlag(false);  // a template: copied, never simulated

    std::vector<SceneObject*> prizes;
    for (int i = 0; i < 12; ++i) {
        const bool left = i % 2 == 0;
        SceneObject* p = engine.CopyObject(*prize);
        p->transform().SetPosition(Vec3(left ? -150 : 150, 300, 0));
        p->SetActiveFlag(true);
        // No step has run since the activation, so the body must be able to take the impulse at
        // once; the check after it reads 150 / 1 kg = 150.
        p->ComponentOn<Body2D>()->AddImpulse(Vec2(left ? 150 : -150, -100));  // kg·units/s at 1 kg
        EXPECT_NEAR(p->ComponentOn<Body2D>()->velocity().x, left ? 150 : -150, 1e-3);
        prizes.push_back(p);
        // The next prize from the same side comes eight steps later, when the one before is about
        // 30 units lower and 24 across, clear of the starting point.
        Steps(4);
    }
    Steps(200);
    for (SceneObject* p : prizes) {
        const Vec3 pos = p->transform().position();
        EXPECT_GT(pos.x, -200);
        EXPECT_LT(pos.x, 200);
        EXPECT_GT(pos.y, 0);
        EXPECT_LT(pos.y, 200);
        EXPECT_LT(glm::length(p->ComponentOn<Body2D>()->velocity()), 5) << "settled";
    }
    EXPECT_FLOAT_EQ(prize->transform().position().y, 0) << "the template stays put";

    // The claw goes down until its trigger touches something.
    class Claw : public Component {
    public:
        TQ_TYPE_NAME("Test.Claw")
        bool down = true;
        void Update() override {
            if (down) transform().Translate(Vec3(0, -7, 0));
        }
        void OnTouchBegin2D(Shape2D&) override { down = false; }
        static void Bind(ClassBinder<Claw>&) {}
    };
    SceneObject* claw = MakeBox("Claw", {0, 390}, {60, 20}, kKinematic, true);
    auto* c = claw->CreateComponent<Claw>();
    // Unstopped, 100 frames of 7 units would carry the claw from 390 far below the floor, so
    // ending above 10 shows that the touch stopped it.
    Steps(100);
    EXPECT_FALSE(c->down);
    EXPECT_GT(claw->transform().position().y, 10);
    ASSERT_FALSE(Log(claw).events.empty());
    EXPECT_EQ(Log(claw).events.front().rfind("TriggerEnter:", 0), 0u);
    const float stopped = claw->transform().position().y;
    Steps(5);
    EXPECT_FLOAT_EQ(claw->transform().position().y, stopped);
}

TEST_F(Physics2DTest, KinematicBodyMovedByItsObjectCarriesWhatRestsOnIt) {
    SceneObject* lift = MakeBox("Lift", {0, 0}, {200, 20}, kKinematic, false);
    // The crate starts 5 units above the lift's top at 10 and uses the ten steps to settle; its
    // resting height is then measured, not assumed to be 30.
    SceneObject* crate = MakeBox("Crate", {0, 35}, {40, 40}, kDynamic, false);
    Steps(10);
    const float rest = crate->transform().position().y;
    for (int i = 0; i < 20; ++i) {
        lift->transform().Translate(Vec3(0, 5, 0));  // 250 units per second
        Steps(1);
    }
    EXPECT_NEAR(crate->transform().position().y - rest, 100, 2) << "carried, not left behind";
    EXPECT_NEAR(crate->ComponentOn<Body2D>()->velocity().y, 250, 10) << "moving with the lift";
    EXPECT_EQ(Log(crate).Count("CollisionExit"), 0);
    // velocity() gives what code set, not the speed that follows from moving the object: the lift
    // has moved at 250 units a second and still reads zero.
    EXPECT_EQ(lift->ComponentOn<Body2D>()->velocity(), Vec2(0, 0)) << "the lift has no velocity of its own";
}

TEST_F(Physics2DTest, RaycastAndOverlapPointFindShapesWhereTheObjectsAre) {
    SceneObject* box = MakeBox("Box", {300, 0}, {100, 100}, std::nullopt, false);
    SceneObject* trigger = MakeBox("Trigger", {150, 0}, {20, 100}, std::nullopt, true);
    // An L-shaped outline: the notch at the upper right is empty.
    SceneObject* ell = Make("Ell", {0, 400}, std::nullopt);
    // The outline is not convex, while a Box2D polygon is, so one library polygon cannot stand for
    // it. The points checked below lie in two of its arms and in the notch.
    ell->CreateComponent<PolygonShape2D>()->points = {{-50, -50}, {50, -50}, {50, 0}, {0, 0}, {0, 50}, {-50, 50}};

    // The direction is not of unit length, yet the distance must come out in world units: 250 to
    // the box's left face, not 125.
    RayHit2D hit = physics.Raycast({0, 0}, {2, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit.collider->object(), trigger);
    physics.queriesSeeTriggers = false;
    hit = physics.Raycast({0, 0}, {2, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit.collider->object(), box);
    EXPECT_NEAR(hit.point.x, 250, 0.01);
    EXPECT_NEAR(hit.distance, 250, 0.01);
    EXPECT_NEAR(hit.normal.x, -1, 1e-4);
    // With triggers still hidden, the nearest shape is the box at 250, beyond the limit of 200.
    // The zero direction after it points nowhere and must find nothing.
    EXPECT_FALSE(physics.Raycast({0, 0}, {1, 0}, 200));
    EXPECT_FALSE(physics.Raycast({0, 0}, {0, 0}));
    physics.queriesSeeTriggers = true;

    box->transform().SetPosition(Vec3(300, 500, 0));  // queries see objects moved since the last step
    EXPECT_EQ(physics.ShapeAt({300, 0}), nullptr);
    EXPECT_EQ(&physics.ShapeAt({300, 520})->object(), box);
    EXPECT_EQ(&physics.ShapeAt({-25, 425})->object(), ell);
    EXPECT_EQ(&physics.ShapeAt({25, 375})->object(), ell);
    EXPECT_EQ(physics.ShapeAt({25, 425}), nullptr) << "inside the notch";

    // A copy of a live collider has a shape of its own, which outlives the original.
    SceneObject* copy = engine.CopyObject(*box);
    copy->transform().SetPosition(Vec3(-300, 0, 0));
    engine.Destroy(box);
    Steps(1);
    EXPECT_EQ(physics.ShapeAt({300, 520}), nullptr);
    EXPECT_EQ(&physics.ShapeAt({-300, 0})->object(), copy);
}

// The shape a collider was given is kept while nothing that carries it changes; each change here
// must move it, in turn: a turn of its body, its size, a parent's scale (alike in x and y, then
// apart, where a turn of the body changes the outline in the body's frame), its own position, and
// a turn of the parent of a collider without a body.
TEST_F(Physics2DTest, ShapesFollowEveryChangeThatCarriesThem) {
    SceneObject* board = Make("Board", {0, 0}, std::nullopt);
    SceneObject* wheel = Make("Wheel", {0, 0}, kKinematic, &board->transform());
    SceneObject* arm = MakeBox("Arm", {100, 0}, {40, 20}, std::nullopt, true, &wheel->transform());
    SceneObject* spinner = Make("Spinner", {0, -1000}, std::nullopt);
    SceneObject* piece = MakeBox("Piece", {0, -900}, {20, 20}, std::nullopt, false, &spinner->transform());
    // Sets the angle and does not add to it, so turn(wheel, 0) takes the wheel back to its start.
    auto turn = [](SceneObject* g, float degrees) { g->transform().SetLocalRotationAngles(Vec3(0, 0, degrees)); };
    // The steps build on one another. After the turn and the growth the arm is 120 wide and 40
    // high at (0, 100), so (50, 100) is in it; scaling by 3 in y takes it to (0, 300), and turning
    // back then puts it at (100, 0), 360 high, which holds (100, 150).
    const struct {
        const char* change;
        std::function<void()> apply;
        SceneObject* object;
        Vec2 inside, outside;
    } steps[] = {
        {"as built", [] {}, arm, {100, 0}, {0, 100}},
        {"the wheel turned", [&] { turn(wheel, 90); }, arm, {0, 100}, {100, 0}},
        {"the arm grew", [&] { arm->ComponentOn<BoxShape2D>()->size = Vec2(40, 120); }, arm, {50, 100}, {0, 130}},
        {"the board scaled", [&] { board->transform().SetLocalScale(Vec3(2, 2, 1)); }, arm, {0, 200}, {0, 100}},
        {"scaled apart", [&] { board->transform().SetLocalScale(Vec3(1, 3, 1)); }, arm, {50, 300}, {0, 200}},
        {"turned back", [&] { turn(wheel, 0); }, arm, {100, 150}, {300, 0}},
        {"the arm moved",
         [&] {
             board->transform().SetLocalScale(Vec3(1, 1, 1));
             arm->transform().SetLocalPosition(Vec3(200, 0, 0));
         },
         arm,
         {200, 50},
         {100, 0}},
        {"a parent without a body turned", [&] { turn(spinner, 180); }, piece, {0, -1100}, {0, -900}},
    };
    for (const auto& s : steps) {
        s.apply();
        Steps(1);
        Shape2D* in = physics.ShapeAt(s.inside);
        EXPECT_TRUE(in != nullptr && &in->object() == s.object) << s.change;
        Shape2D* out = physics.ShapeAt(s.outside);
        EXPECT_TRUE(out == nullptr || &out->object() != s.object) << s.change;
    }
}

// A scene whose world is set to real time steps it at any time scale; the game-time world of
// another scene beside it waits for game time, as before.
TEST_F(Physics2DTest, ARealTimeWorldStepsWhileTimeStandsStillAndAGameTimeWorldWaits) {
    Scene& realScene = engine.CreateScene("RealTime");
    physics.SetRealTime(realScene, true);  // as its World2DSettings with realTime set does
    EXPECT_TRUE(physics.realTime(realScene));
    EXPECT_FALSE(physics.realTime(scene));
    struct Pair {
        SceneObject* ball;   // a dynamic body, falling
        SceneObject* knife;  // a kinematic trigger that game code moves into a static target
    };
    auto make = [&](Scene* in) {
        auto object = [&](const char* name, Vec2 at) {
            SceneObject* g = engine.CreateObject(name, nullptr, in);
            g->tag = name;
            g->transform().SetPosition(Vec3(at, 0));
            g->CreateComponent<ContactLog>();
            return g;
        };
        SceneObject* ball = object("Ball", {-500, 0});
        ball->CreateComponent<Body2D>();
        ball->CreateComponent<CircleShape2D>()->radius = 5;
        SceneObject* knife = object("Knife", {0, 0});
        knife->CreateComponent<Body2D>()->bodyType = kKinematic;
        auto* blade = knife->CreateComponent<BoxShape2D>();
        blade->size = Vec2(10, 40);
        blade->touchOnly = true;
        object("Target", {0, 200})->CreateComponent<BoxShape2D>()->size = Vec2(100, 100);
        return Pair{ball, knife};
    };
    const Pair game = make(&scene), real = make(&realScene);
    Steps(1);
    engine.time().SetScale(0);
    const float gameBallY = game.ball->transform().position().y;
    // The target spans 150 to 250 in y, and a knife 40 high centred at 160 reaches from 140 to
    // 180, so both knives now overlap their targets.
    for (const Pair& p : {game, real}) p.knife->transform().SetPosition(Vec3(0, 160, 0));
    Steps(10);
    EXPECT_EQ(Log(real.knife).Count("TriggerEnter:Target"), 1);
    EXPECT_LT(real.ball->transform().position().y, -1);
    EXPECT_EQ(Log(game.knife).Count("TriggerEnter"), 0);
    EXPECT_EQ(game.ball->transform().position().y, gameBallY);

    engine.time().SetScale(1);
    // One step of game time takes up the move made while time stood still, so the enter arrives
    // late but is not lost.
    Steps(1);
    EXPECT_EQ(Log(game.knife).Count("TriggerEnter:Target"), 1);
    EXPECT_LT(game.ball->transform().position().y, gameBallY);
    EXPECT_EQ(Log(real.knife).Count("TriggerEnter:Target"), 1);  // one clock, one report
}

// A world without a dynamic body skips the Box2D step and moves its kinematic bodies itself: they
// must end where a stepping world puts them (the per-step limits included), queries must see them
// there, and a dynamic body that arrives later must meet them there too.
TEST_F(Physics2DTest, KinematicBodiesInAWorldWithoutDynamicOnesMoveAsAStepMovesThem) {
    Scene& busy = engine.CreateScene("Busy");
    SceneObject* ball = engine.CreateObject("Ball", nullptr, &busy);  // keeps the busy world stepping
    ball->transform().SetPosition(Vec3(-5000, 0, 0));
    ball->CreateComponent<Body2D>();
    ball->CreateComponent<CircleShape2D>()->radius = 5;
    auto make = [&](Scene* in, Vec2 v, float spin) {
        SceneObject* g = engine.CreateObject("Mover", nullptr, in);
        auto* rb = g->CreateComponent<Body2D>();
        rb->bodyType = kKinematic;
        rb->SetVelocity(v);
        rb->SetAngularVelocity(spin);
        g->CreateComponent<BoxShape2D>()->size = Vec2(40, 40);
        return g;
    };
    // At 1e5 the velocity asks for 2000 units or 2000 degrees in one step of 0.02 s. Box2D by
    // default caps a step at 2 metres, 200 units at 100 units a metre, and at a quarter turn, and
    // the still world must apply the same caps.
    struct Case {
        const char* name;
        Vec2 velocity;
        float spin;  // degrees per second
    } const cases[] = {
        {"moving and turning", {100, -50}, 90},
        {"faster than a step may move", {1e5f, 0}, 0},
        {"turning faster than a step may turn", {0, 0}, 1e5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject* alone = make(&scene, c.velocity, c.spin);
        SceneObject* stepped = make(&busy, c.velocity, c.spin);
        Steps(10);
        const Vec3 a = alone->transform().position(), b = stepped->transform().position();
        EXPECT_NEAR(a.x, b.x, 0.01f);
        EXPECT_NEAR(a.y, b.y, 0.01f);
        EXPECT_NEAR(alone->transform().rotationAngles().z, stepped->transform().rotationAngles().z, 0.01f);
        // The velocities are compared as well because Box2D's caps reduce the velocity itself, not
        // just the distance moved.
        EXPECT_NEAR(alone->ComponentOn<Body2D>()->velocity().x, stepped->ComponentOn<Body2D>()->velocity().x, 0.01f);
        EXPECT_NEAR(alone->ComponentOn<Body2D>()->angularVelocity(), stepped->ComponentOn<Body2D>()->angularVelocity(), 0.01f);
        engine.Destroy(alone);
        engine.Destroy(stepped);
        Steps(1);
    }

    SceneObject* lift = MakeBox("Lift", {0, 0}, {200, 20}, kKinematic, false);
    lift->ComponentOn<Body2D>()->SetVelocity(Vec2(0, 100));
    Steps(10);  // 20 units up, moved by the still world alone
    ASSERT_NEAR(lift->transform().position().y, 20, 0.01f);
    const RayHit2D hit = physics.Raycast({0, 200}, {0, -1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.y, 30, 0.01f) << "the ray meets the lift's top where the lift is";
    // The crate's lower edge is at 40, 10 above the lift's top. It brings a dynamic body into this
    // world, which changes over to Box2D's step, and the lift must go on from 20, not from 0.
    SceneObject* crate = MakeBox("Crate", {0, 60}, {40, 40}, kDynamic, false);
    Steps(20);
    EXPECT_EQ(Log(crate).Count("CollisionEnter:Lift"), 1);
    EXPECT_GT(crate->transform().position().y, 45) << "resting on the lift, not fallen through where it started";
}

TEST_F(Physics2DTest, AFastBallStopsAtAThinWallOnlyWhereTheSceneAsksForContinuousCollision) {
    // 60 units a step against a wall 4 units thick: between two steps the ball is on either side.
    auto shoot = [&](Scene& where) {
        SceneObject* wall = engine.CreateObject("Wall", nullptr, &where);
        // The wall spans 328 to 332. At 60 units a step the ball stands at 300 and then at 360,
        // its edges at 305 and 355, so it touches the wall in neither place. An end position
        // beyond 330 means that it went through.
        wall->transform().SetPosition(Vec3(330, 0, 0));
        wall->CreateComponent<BoxShape2D>()->size = Vec2(4, 400);
        SceneObject* ball = engine.CreateObject("Ball", nullptr, &where);
        auto* body = ball->CreateComponent<Body2D>();
        body->bodyType = kDynamic;
        body->gravityFactor = 0;
        ball->CreateComponent<CircleShape2D>()->radius = 5;
        Steps(1);
        body->SetVelocity(Vec2(3000, 0));
        Steps(20);
        return ball->transform().position().x;
    };
    EXPECT_LT(shoot(scene), 330) << "continuous collision is on by default";
    Scene& loose = engine.CreateScene("Loose", 1);
    SceneObject* settings = engine.CreateObject("Physics", nullptr, &loose);
    settings->SetActiveFlag(false);  // the setting is read when enabled, as a scene file gives it
    settings->CreateComponent<World2DSettings>()->continuous = false;
    settings->SetActiveFlag(true);
    EXPECT_FALSE(physics.continuous(loose));
    EXPECT_GT(shoot(loose), 330) << "without it the ball passes through";
}

TEST(Physics2DStepTiming, TheLibrarysStepReadsNoClockUnlessTimingIsAskedFor) {
    // A plain world of the physics library: its own calls to its timer reach the engine's.
    auto profiledStep = [] {
        b2World world(b2Vec2(0, -10));
        b2BodyDef def;
        def.type = b2_dynamicBody;
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        // 200 circles of diameter 1 on a 20 by 10 grid with spacing 1 touch their neighbours,
        // which gives the step contacts to work on.
        for (int i = 0; i < 200; ++i) {
            def.position.Set(static_cast<float>(i % 20), static_cast<float>(i / 20));
            world.CreateBody(&def)->CreateFixture(&circle, 1);
        }
        float total = 0;
        for (int i = 0; i < 5; ++i) {
            world.Step(1.0f / 60, 8, 3);
            total += world.GetProfile().step;
        }
        return total;
    };
    ASSERT_FALSE(Physics2D::StepTiming());
    // An exact comparison is right here: with no clock read, the elapsed time is not small but
    // zero.
    EXPECT_EQ(profiledStep(), 0.0f);
    Physics2D::SetStepTiming(true);
    const float timed = profiledStep();
    // Switched off before the check, because the setting is static and would otherwise stay on for
    // tests that run later.
    Physics2D::SetStepTiming(false);
    EXPECT_GT(timed, 0.0f);
}

}  // namespace
