// The search of the loaded scenes for a component: a search that found nothing is remembered, and
// every change that could make it find something makes it search again.
#include <gtest/gtest.h>

#include <functional>

#include "engine/engine.h"

using namespace tq;

namespace {

// An empty component that serves purely as the thing to search for. Nothing else in these cases
// creates one, so a hit can come only from the case's own change.
class SearchMarker : public Component {
public:
    TQ_TYPE_NAME("Test.SearchMarker")
    static void Bind(ClassBinder<SearchMarker>&) {}
};
TQ_REGISTER(SearchMarker);

TEST(FindComponentTest, AnEmptySearchSearchesAgainAfterEveryChangeThatCouldFindSomething) {
    struct Case {
        const char* name;
        // Builds what the first searches do not find, and returns the change that makes it findable.
        std::function<std::function<void()>(Engine&)> setUp;
    };
    // Each case splits in two so that the searches that find nothing fall between the halves:
    // setUp runs at once, the function it returns runs later. The lambdas hold raw pointers into
    // the engine, so they must be called while that case's engine is alive.
    const Case cases[] = {
        {"a component added to a shown object",
         [](Engine& e) {
             SceneObject* o = e.CreateObject("O");
             return std::function<void()>([o] { o->CreateComponent<SearchMarker>(); });
         }},
        {"a hidden object shown",
         [](Engine& e) {
             SceneObject* o = e.CreateObject("O");
             o->SetActiveFlag(false);
             o->CreateComponent<SearchMarker>();
             return std::function<void()>([o] { o->SetActiveFlag(true); });
         }},
        {"a hidden parent shown",
         [](Engine& e) {
             SceneObject* parent = e.CreateObject("Parent");
             parent->SetActiveFlag(false);
             e.CreateObject("Child", &parent->transform())->CreateComponent<SearchMarker>();
             return std::function<void()>([parent] { parent->SetActiveFlag(true); });
         }},
        {"an object moved from under a hidden parent",
         [](Engine& e) {
             // The object's own flag stays on the whole time; only the parent's is off. Moving it
             // is what makes activeInTree true, with no flag set and no component added.
             SceneObject* hidden = e.CreateObject("Hidden");
             hidden->SetActiveFlag(false);
             SceneObject* o = e.CreateObject("O", &hidden->transform());
             o->CreateComponent<SearchMarker>();
             SceneObject* shown = e.CreateObject("Shown");
             return std::function<void()>([o, shown] { o->transform().SetParent(&shown->transform()); });
         }},
        {"a copy made under a shown object",
         [](Engine& e) {
             SceneObject* hidden = e.CreateObject("Hidden");
             hidden->SetActiveFlag(false);
             SceneObject* original = e.CreateObject("Original", &hidden->transform());
             original->CreateComponent<SearchMarker>();
             SceneObject* shown = e.CreateObject("Shown");
             // The original stays under the hidden parent, so the search can only return the
             // copy's component.
             return std::function<void()>([&e, original, shown] { e.CopyObject(*original, &shown->transform()); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        engine.CreateScene("Main", 0);
        const std::function<void()> change = c.setUp(engine);
        EXPECT_EQ(engine.FindComponent<SearchMarker>(), nullptr);
        EXPECT_EQ(engine.FindComponent<SearchMarker>(), nullptr) << "the remembered answer";
        change();
        SearchMarker* found = engine.FindComponent<SearchMarker>();
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->object().activeInTree());
        // Destroy takes effect at the end of a frame, so one frame has to run before the search
        // can miss the marker. In the hidden-parent case this removes just the child that holds
        // it, not the parent.
        engine.Destroy(&found->object());
        engine.Frame(1.0 / 60);
        EXPECT_EQ(engine.FindComponent<SearchMarker>(), nullptr) << "gone again";
    }
}

}  // namespace
