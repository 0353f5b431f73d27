// 2D physics held within its limits: values that game code sets directly, beyond what the physics
// library can take, never reach it (it would stop the program); what is sound still simulates.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/engine.h"
#include "engine/physics2d.h"

using namespace tq;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// A float holds 2^31 exactly; it is one more than the largest 32-bit signed integer.
constexpr float k2to31 = 2147483648.0f;

// engine is declared first because scene and physics are references initialised from it, in order
// of declaration; the scene also exists before the constructor creates objects.
struct Board {
    Engine engine;
    Scene& scene = engine.CreateScene("Board", 0);
    Physics2D& physics = engine.RequireModule<Physics2D>();
    SceneObject* floor = nullptr;
    SceneObject* ball = nullptr;   // a sound body that falls onto the floor and onto the prize
    SceneObject* prize = nullptr;  // the body the case spoils

    // The floor's top is at y = 10. The prize, radius 20 at y = 40, starts 10 units above it, and
    // the ball's lower edge at 100 starts 40 units above the prize's top at 60, so both have room
    // to fall and meet while a case runs.
    Board() {
        floor = engine.CreateObject("Floor");
        floor->CreateComponent<BoxShape2D>()->size = Vec2(1000, 20);
        prize = Body("Prize", {0, 40});
        ball = Body("Ball", {5, 120});
    }
    SceneObject* Body(const std::string& name, Vec2 at) {
        SceneObject* g = engine.CreateObject(name);
        g->transform().SetPosition(Vec3(at, 0));
        g->CreateComponent<Body2D>();
        g->CreateComponent<CircleShape2D>()->radius = 20;
        return g;
    }
    Body2D& Rb() { return *prize->ComponentOn<Body2D>(); }
    void Steps(int n) { engine.RunFrames(n, 0.02); }
};

TEST(Physics2DLimits, ValuesBeyondWhatTheLibraryTakesAreHeldAndTheRestSimulates) {
    using Spoil = std::function<void(Board&)>;
    // The returned function keeps its own copy of the points, since the parameter is gone when the
    // case runs. The circle is disabled first so that the polygon takes its place.
    const auto polygon = [](std::vector<Vec2> points) {
        return [points](Board& b) {
            b.prize->ComponentOn<CircleShape2D>()->SetEnabled(false);
            b.prize->CreateComponent<PolygonShape2D>()->points = points;
        };
    };
    // Besides infinity and NaN, which a finite-value check would find, the table has finite values
    // whose first use can overflow: 1 / 1e-40 is beyond a float's maximum of about 3.4e38, and so
    // is twice 3e38.
    const std::vector<std::pair<const char*, Spoil>> cases = {
        {"mass 3.4e38", [](Board& b) { b.Rb().mass = 3.4e38f; }},
        {"mass inf", [](Board& b) { b.Rb().mass = kInf; }},
        {"mass NaN", [](Board& b) { b.Rb().mass = kNaN; }},
        {"mass 1e-40", [](Board& b) { b.Rb().mass = 1e-40f; }},
        {"radius 1e30", [](Board& b) { b.prize->ComponentOn<CircleShape2D>()->radius = 1e30f; }},
        {"radius NaN", [](Board& b) { b.prize->ComponentOn<CircleShape2D>()->radius = kNaN; }},
        {"angularDamping inf", [](Board& b) { b.Rb().angularDamping = kInf; }},
        {"angularDamping 3e38", [](Board& b) { b.Rb().angularDamping = 3e38f; }},
        {"drag NaN", [](Board& b) { b.Rb().damping = kNaN; }},
        {"gravityFactor 3e38", [](Board& b) { b.Rb().gravityFactor = 3e38f; }},
        {"friction -1 and bounce inf",
         [](Board& b) {
             b.prize->ComponentOn<CircleShape2D>()->friction = -1;
             b.prize->ComponentOn<CircleShape2D>()->bounce = kInf;
         }},
        {"box size -1e38",
         [](Board& b) {
             b.prize->ComponentOn<CircleShape2D>()->SetEnabled(false);
             b.prize->CreateComponent<BoxShape2D>()->size = Vec2(-1e38f, 200);
         }},
        {"polygon at +-2^31", polygon({{-k2to31, -k2to31}, {k2to31, -k2to31}, {k2to31, k2to31}, {-k2to31, k2to31}})},
        {"polygon with a corner at 2^31 on the line of two others", polygon({{-30, -30}, {30, -30}, {30, 30}, {k2to31, k2to31}})},
        {"polygon thinner than the library's slop", polygon({{0, 0}, {40, 0}, {40, 0.001f}})},
        {"collider far from its body's origin",
         [](Board& b) {
             // The child has no Body2D, so its circle is carried by the prize's body.
             SceneObject* far = b.engine.CreateObject("Far", &b.prize->transform());
             far->transform().SetLocalPosition(Vec3(5e7f, 0, 0));
             far->CreateComponent<CircleShape2D>()->radius = 0.5f;
         }},
        {"object placed at 1e30", [](Board& b) { b.prize->transform().SetPosition(Vec3(1e30f, -1e30f, 0)); }},
        {"object scaled by 1e30", [](Board& b) { b.prize->transform().SetLocalScale(Vec3(1e30f)); }},
        {"velocity 3e38", [](Board& b) { b.Rb().SetVelocity(Vec2(3e38f, -3e38f)); }},
        {"angular velocity inf", [](Board& b) { b.Rb().SetAngularVelocity(kInf); }},
        {"force and impulses of 3e38",
         [](Board& b) {
             // Repeated so that a plain running sum would overflow: two pushes of 3e38 already
             // exceed a float's range. In x the impulses work against the pushes, and infinities
             // of opposite sign add up to NaN.
             for (int i = 0; i < 10; ++i) {
                 b.Rb().Push(Vec2(3e38f, 3e38f));
                 b.Rb().AddImpulse(Vec2(-3e38f, 3e38f));
             }
         }},
        {"gravity 3e38", [](Board& b) { b.physics.SetGravity(Vec2(3e38f, -3e38f)); }},
    };
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        Board b;
        // Two steps let the bodies come into being, so the case changes live ones.
        b.Steps(2);
        spoil(b);
        b.Steps(100);
        // Spoiling at creation, before the body exists, goes the same way.
        Board fresh;
        spoil(fresh);
        fresh.Steps(100);
        for (Board* board : {&b, &fresh}) {
            // The ball is checked as well as the prize, because a bad value can spread through a
            // contact. Finite is all that is asked; where a held value leaves the prize is not
            // fixed here.
            for (SceneObject* g : {board->ball, board->prize}) {
                const Vec3 p = g->transform().position();
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << g->name;
                const Vec2 v = g->ComponentOn<Body2D>()->velocity();
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << g->name;
            }
        }
    }
}

TEST(Physics2DLimits, ABodyKeepsItsWeightAndTurnsAboutWhereItsCollidersPutItsCentre) {
    // Two equal balls on one body, their middle 50 units right of the body's object: the body
    // weighs what its Body2D says and turns about that middle (the module spreads the mass).
    Board b;
    b.physics.SetGravity(Vec2(0, 0));
    SceneObject* bar = b.engine.CreateObject("Bar");
    bar->transform().SetPosition(Vec3(0, 500, 0));
    auto* rb = bar->CreateComponent<Body2D>();
    rb->mass = 2;
    // Damping would slow the spin, and the quarter turn below needs 90 degrees a second for the
    // full 50 steps.
    rb->angularDamping = 0;
    for (float x : {-50.0f, 150.0f}) {
        SceneObject* end = b.engine.CreateObject("End", &bar->transform());
        end->transform().SetLocalPosition(Vec3(x, 0, 0));
        end->CreateComponent<CircleShape2D>()->radius = 10;
    }
    b.Steps(1);
    rb->AddImpulse(Vec2(0, 20));
    EXPECT_NEAR(rb->velocity().y, 10, 1e-3) << "2 kg";
    // No step has run since the impulse, so the bar has not moved; clearing the velocity leaves a
    // pure turn.
    rb->SetVelocity(Vec2(0, 0));
    rb->SetAngularVelocity(90);
    b.Steps(50);  // one second: a quarter turn about (50, 500)
    // The bar's object starts 50 units left of the centre; a quarter turn counter-clockwise takes
    // the offset (-50, 0) to (0, -50), hence (50, 450).
    const Vec3 p = bar->transform().position();
    EXPECT_NEAR(p.x, 50, 0.5);
    EXPECT_NEAR(p.y, 450, 0.5);
    EXPECT_NEAR(rb->angularVelocity(), 90, 1e-2);
}

}  // namespace
