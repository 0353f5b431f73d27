// The search of the loaded scenes for a component: a search that found nothing is remembered, and
// every change that could make it find something makes it search again.
#include <gtest/gtest.h>

#include <functional>

#include "engine/engine.h"

using namespace tq;

namespace {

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
    const Case cases[] = {
        {"a component added to a shown object",
         [](Engine& e) {
             GameObject* o = e.CreateObject("O");
             return std::function<void()>([o] { o->AddComponent<SearchMarker>(); });
         }},
        {"a hidden object shown",
         [](Engine& e) {
             GameObject* o = e.CreateObject("O");
             o->SetActive(false);
             o->AddComponent<SearchMarker>();
             return std::function<void()>([o] { o->SetActive(true); });
         }},
        {"a hidden parent shown",
         [](Engine& e) {
             GameObject* parent = e.CreateObject("Parent");
             parent->SetActive(false);
             e.CreateObject("Child", &parent->transform())->AddComponent<SearchMarker>();
             return std::function<void()>([parent] { parent->SetActive(true); });
         }},
        {"an object moved from under a hidden parent",
         [](Engine& e) {
             GameObject* hidden = e.CreateObject("Hidden");
             hidden->SetActive(false);
             GameObject* o = e.CreateObject("O", &hidden->transform());
             o->AddComponent<SearchMarker>();
             GameObject* shown = e.CreateObject("Shown");
             return std::function<void()>([o, shown] { o->transform().SetParent(&shown->transform()); });
         }},
        {"a copy made under a shown object",
         [](Engine& e) {
             GameObject* hidden = e.CreateObject("Hidden");
             hidden->SetActive(false);
             GameObject* original = e.CreateObject("Original", &hidden->transform());
             original->AddComponent<SearchMarker>();
             GameObject* shown = e.CreateObject("Shown");
             return std::function<void()>([&e, original, shown] { e.Instantiate(*original, &shown->transform()); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        engine.CreateScene("Main", 0);
        const std::function<void()> change = c.setUp(engine);
        EXPECT_EQ(FindComponent<SearchMarker>(), nullptr);
        EXPECT_EQ(FindComponent<SearchMarker>(), nullptr) << "the remembered answer";
        change();
        SearchMarker* found = FindComponent<SearchMarker>();
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->gameObject().activeInTree());
        engine.Destroy(&found->gameObject());
        engine.Frame(1.0 / 60);
        EXPECT_EQ(FindComponent<SearchMarker>(), nullptr) << "gone again";
    }
}

}  // namespace
