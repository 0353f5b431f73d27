// Scene files: a sound folder loads with every kind of field, reference, shared asset and template
// instance in place; broken content is reported in full and loads nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/scene_file.h"

using namespace tq;

namespace loadertest {

enum class Mood { Calm, Angry };
// The names stand in the order of the enumerators, so "Angry" is 1; the good scene expects `mood`
// to read back as 1. The parameter is unnamed because only its type matters.
std::vector<std::string> EnumNamesOf(Mood*) { return {"Calm", "Angry"}; }

// A plain record, not a component: content can keep it as a named asset of a scene or write it in
// place in a field.
struct Rules {
    TQ_TYPE_NAME("LoaderTest.Rules")
    int reward = 0;
    std::string label;
    static void Bind(ClassBinder<Rules>& b) {
        b.Field("reward", &Rules::reward);
        b.Field("label", &Rules::label);
    }
};

// The element type of a list field. It carries a reference and a list of its own, so loading one
// checks that paths and nested lists are handled inside list elements too. A wrong label in the
// first element is reported as `steps: [0]: label: ...`.
struct Step {
    TQ_TYPE_NAME("LoaderTest.Step")
    std::string label;
    float time = 0;
    Ref<SceneObject> marker;
    std::vector<int> values;
    static void Bind(ClassBinder<Step>& b) {
        b.Field("label", &Step::label);
        b.Field("time", &Step::time);
        b.Field("marker", &Step::marker);
        b.Field("values", &Step::values);
    }
};

// A value written as a JSON object that names an object and one of its operations, as widget
// bindings are: the loader only hands it the value and the path resolver.
struct Link {
    // There is no Bind here; how this pair is read from content is set by the TypeDescFor
    // specialisation below.
    Ref<SceneObject> target;
    std::string op;
};

class Bar : public Component {
public:
    TQ_TYPE_NAME("LoaderTest.Bar")
    int hits = 0;
    // Registered as the operation "Hit", which makes this component a possible match when a Link
    // looks for an operation on its target.
    void Hit() { ++hits; }
    static void Bind(ClassBinder<Bar>& b) {
        b.Field("hits", &Bar::hits);
        b.Operation("Hit", &Bar::Hit);
    }
};

// The component most cases are written against: one field for each kind of value the loader has to
// fill, plus a few members that record when and how often it filled them.
class Foo : public Component {
public:
    TQ_TYPE_NAME("LoaderTest.Foo")
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string text;
    Mood mood = Mood::Calm;
    Vec3 offset{0};
    Color tint;
    std::vector<int> numbers;
    std::vector<Step> steps;
    Ref<SceneObject> target;
    // Content gives the path of an object and the field receives the Bar on that object; an object
    // without one is a reported problem, as in "the object /A has no LoaderTest.Bar".
    Ref<Bar> bar;
    // Shared ownership lets several fields hold the same record. Content names an asset of the
    // scene or writes the record in place; inside a template only the second form is accepted.
    std::shared_ptr<Rules> rules;
    Ref<SceneObject> templ;
    // A reference can also name a template with the prefix "template:". The good scene uses this
    // field for a template from a file, and `templ` for an object of the scene itself.
    Ref<SceneObject> spawner;
    std::vector<Link> links;
    // `levelSets` counts the calls of the setter, so a test can tell a value set through SetLevel
    // from one written straight into `level`.
    int level = 0, levelSets = 0;
    // Stays -1 until OnCreate runs. That keeps "never created" apart from "created with a count of
    // 0", and both cases are tested below.
    int countAtCreate = -1;
    bool barAtCreate = false;

    // Takes a snapshot of two loaded members at the moment of the callback. If the loader set
    // fields or resolved references only afterwards, the snapshot would hold 0 and false even
    // though the fields look right later.
    void OnCreate() override {
        countAtCreate = count;
        barAtCreate = bar.get() != nullptr;
    }
    int Level() const { return level; }
    void SetLevel(int l) {
        level = l;
        ++levelSets;
    }
    // Bound with a getter and no setter, so content that tries to write "Score" must be told that
    // the property is read-only.
    int Score() const { return count * 10; }
    void Reset() { count = 0; }

    // These strings are the keys that content files and the expected messages use. The members
    // that record the loader's work (`levelSets`, `countAtCreate`, `barAtCreate`) are left
    // unbound, so a file cannot set them.
    static void Bind(ClassBinder<Foo>& b) {
        b.Field("count", &Foo::count);
        b.Field("speed", &Foo::speed);
        b.Field("flag", &Foo::flag);
        b.Field("text", &Foo::text);
        b.Field("mood", &Foo::mood);
        b.Field("offset", &Foo::offset);
        b.Field("tint", &Foo::tint);
        b.Field("numbers", &Foo::numbers);
        b.Field("steps", &Foo::steps);
        b.Field("target", &Foo::target);
        b.Field("bar", &Foo::bar);
        b.Field("rules", &Foo::rules);
        b.Field("templ", &Foo::templ);
        b.Field("spawner", &Foo::spawner);
        b.Field("links", &Foo::links);
        b.Property("Level", &Foo::Level, &Foo::SetLevel);
        b.Property("Score", &Foo::Score);
        b.Operation("Reset", &Foo::Reset);
    }
};

}  // namespace loadertest

// Teaches the loader to read a Link, which the generic field code cannot do from a Bind. The
// description supplies two functions: `assign` turns a JSON value into a Link or an error text,
// and `read` turns a Link back into a value.
template <>
struct tq::TypeDescFor<loadertest::Link> {
    static const TypeDesc& Get() {
        // Built on the first call and kept, so each call returns the same description.
        static const TypeDesc d = [] {
            TypeDesc t = detail::MakeDesc(TypeDesc::Kind::Other, "link");
            // Works in three steps: check the shape of the value, resolve the target path, then
            // look for the operation on the resolved object. Each failure returns false with the
            // reason in `e`.
            t.assign = [](void* p, const Value& v, const AssignContext& ctx, std::string& e) {
                // The order of the tests matters: the value must be known to be a map before its
                // keys are looked up, and "op" must be known to exist before its type is read.
                if (!v.IsMap() || v.AsMap().count("target") == 0 || v.AsMap().count("op") == 0 || !v.AsMap().at("op").IsString()) {
                    e = detail::TypeMismatch("{\"target\", \"op\"}", v);
                    return false;
                }
                // Filled as a local and copied to the field only at the end, so a bad target or
                // operation leaves the field's old value untouched.
                loadertest::Link l;
                // The path goes to the ordinary object reference description with the same
                // context, so links follow the same path rules as `target`, and its error text is
                // passed on unchanged.
                if (!DescOf<Ref<SceneObject>>().assign(&l.target, v.AsMap().at("target"), ctx, e)) return false;
                l.op = v.AsMap().at("op").AsString();
                bool found = false;
                // One component with the operation is enough, whichever it is. With "Explode" on
                // /A/Child no component matches, `found` stays false and the message becomes `no
                // operation "Explode" on /A/Child`.
                for (const auto& c : l.target->components()) found = found || c->typeInfo().FindOperation(l.op) != nullptr;
                if (!found) {
                    e = "no operation \"" + l.op + "\" on " + l.target->Path();
                    return false;
                }
                *static_cast<loadertest::Link*>(p) = l;
                return true;
            };
            // Only the operation's name is read back; the target is not part of the value.
            t.read = [](const void* p) { return Value(static_cast<const loadertest::Link*>(p)->op); };
            return t;
        }();
        return d;
    }
};

// Content refers to component types by name, so both must be registered before a test loads a
// scene that uses them.
TQ_REGISTER(loadertest::Bar);
TQ_REGISTER(loadertest::Foo);

namespace {

using loadertest::Bar;
using loadertest::Foo;

const std::string kFixtures = std::string(TQ_SOURCE_DIR) + "/tests/fixtures/";

// Comparing whole lists of text makes a failed test print each message, and an empty list stands
// for no problems.
std::vector<std::string> Lines(const std::vector<ContentError>& errors) {
    std::vector<std::string> out;
    for (const auto& e : errors) out.push_back(e.ToString());
    return out;
}

// Problems come grouped by file in the order of the files' names, each file's in the order found:
// the expected lines put in that order, so the test does not hang on how the folders are named.
std::vector<std::string> InFileOrder(std::vector<std::string> lines) {
    // The key is the text before the first colon, the file's name. The sort must be stable because
    // lines of one file compare equal and have to keep their written order. Here
    // "scenes/Broken.json" sorts before "templates/Box.json", so the template lines move to the
    // end.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return a.substr(0, a.find(':')) < b.substr(0, b.find(':')); });
    return lines;
}

// The index counts only the Foo components of the object, not its other components. A missing
// object and an index past the last Foo both give null, which callers check before use.
Foo* FooAt(Engine& engine, const std::string& path, int index = 0) {
    SceneObject* g = engine.FindPath(path);
    if (g == nullptr) return nullptr;
    auto all = g->ComponentsOn<Foo>();
    return index < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(index)] : nullptr;
}

TEST(LoaderContent, GoodSceneLoadsEveryKindOfValue) {
    Engine engine;
    ASSERT_EQ(Lines(RegisterContent(engine, kFixtures + "loader_content")), std::vector<std::string>{});
    ASSERT_EQ(engine.RegisteredScenes().size(), 2u);
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow(0, false, error)) << error;
    Scene* scene = engine.ActiveScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->name(), "Good");
    EXPECT_EQ(scene->settings["skyMaterial"], "Sky");

    Foo* m = FooAt(engine, "/Manager");
    ASSERT_NE(m, nullptr);
    // Read back through the registry, the values are the file's.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"count", "3"},           {"speed", "2.5"},       {"flag", "true"},          {"text", "\"hi\""},
        {"mood", "1"},            {"offset", "[1, 2, 3]"}, {"numbers", "[1, 2, 3]"}, {"Level", "4"},
        {"tint", "[0, 1, 0, 1]"},
    };
    // Values are compared as text: the enum appears as its index, a string keeps its quotes,
    // vectors and colours become lists, and "Level" goes through its getter.
    for (const auto& [field, text] : expected) {
        const FieldInfo* f = m->typeInfo().FindField(field);
        ASSERT_NE(f, nullptr) << field;
        EXPECT_EQ(f->get(static_cast<Component*>(m)).ToText(), text) << field;
    }
    EXPECT_EQ(m->levelSets, 1) << "a property is set once, through its setter";
    EXPECT_EQ(m->countAtCreate, 3) << "fields are set before the first callback";
    EXPECT_TRUE(m->barAtCreate) << "a reference to an object later in the file is set before the first callback";

    SceneObject* world = engine.FindPath("/World");
    SceneObject* marker = engine.FindPath("/World/Marker");
    ASSERT_TRUE(world && marker);
    EXPECT_EQ(m->target.get(), world);
    EXPECT_EQ(m->bar.get(), marker->ComponentOn<Bar>()) << "a component reference takes the named object's component";
    ASSERT_EQ(m->steps.size(), 2u);
    EXPECT_EQ(m->steps[0].label, "a");
    EXPECT_FLOAT_EQ(m->steps[0].time, 1.5f);
    EXPECT_EQ(m->steps[0].marker.get(), marker);
    EXPECT_EQ(m->steps[0].values, (std::vector<int>{4, 5}));
    EXPECT_EQ(m->steps[1].label, "b");
    ASSERT_EQ(m->links.size(), 2u);
    EXPECT_EQ(m->links[0].target.get(), marker);
    EXPECT_EQ(m->links[1].op, "Reset");

    // Objects: tag, transform, glyph, layer.
    SceneObject* mg = &m->object();
    EXPECT_EQ(mg->tag, "GameController");
    EXPECT_EQ(mg->transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_NEAR(mg->transform().localRotationAngles().y, 90, 1e-3);
    EXPECT_EQ(mg->transform().localScale(), Vec3(2, 2, 2));
    EXPECT_EQ(marker->glyph, "x");
    EXPECT_EQ(marker->layer, 3);

    // Shared assets: one record for every field that names it; an inline record is its own.
    Foo* s0 = FooAt(engine, "/Second", 0);
    Foo* s1 = FooAt(engine, "/Second", 1);
    ASSERT_TRUE(s0 && s1 && m->rules);
    EXPECT_EQ(m->rules->reward, 100);
    // The addresses are compared, not the contents: two equal copies of the asset would fail here.
    EXPECT_EQ(m->rules.get(), s0->rules.get());
    EXPECT_EQ(s1->rules->reward, 9);
    EXPECT_FALSE(s0->enabled());
    EXPECT_EQ(s0->countAtCreate, 0) << "a disabled component is still created";
    EXPECT_EQ(scene->assets["LoaderTest.Rules"].size(), 2u) << "assets no field names are made too";
    // The scene's table does not keep the record's type, so the typed pointer is cast to `void*`
    // for the comparison.
    EXPECT_EQ(scene->assets["LoaderTest.Rules"]["Easy"].get(), static_cast<void*>(m->rules.get()));

    // A template instance: the template's values, the overrides, the extra child, references into the copy.
    SceneObject* crate = engine.FindPath("/World/Crate1");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->tag, "Crate");
    EXPECT_EQ(crate->glyph, "#");
    EXPECT_EQ(crate->transform().localPosition(), Vec3(5, 0, 0));
    EXPECT_EQ(crate->ComponentOn<Bar>()->hits, 42);
    EXPECT_NE(engine.FindPath("/World/Crate1/Extra"), nullptr);
    Foo* lid = FooAt(engine, "/World/Crate1/Lid");
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(lid->count, 7);
    // The reference must lead to this instance and not to the root of the template it was made
    // from. A plain copy of the template's pointer would still point into the template scene.
    EXPECT_EQ(lid->target.get(), crate);
    EXPECT_EQ(lid->bar.get(), crate->ComponentOn<Bar>());
    EXPECT_EQ(lid->transform().localPosition(), Vec3(0, 1, 0));
    EXPECT_TRUE(lid->object().activeInTree());

    // Templates live in the template scene, never active; nested instances point into their own copy.
    SceneObject* spawner = engine.TemplateScene().Find("/Spawner");
    SceneObject* crateTemplate = engine.TemplateScene().Find("/Crate");
    ASSERT_TRUE(spawner && crateTemplate);
    EXPECT_FALSE(spawner->activeInTree());
    EXPECT_EQ(m->spawner.get(), spawner);
    Foo* sf = spawner->ComponentOn<Foo>();
    // A reference to a template as such is not redirected: it keeps pointing at the template
    // itself, and still does in the instance loaded from "Extra" below.
    EXPECT_EQ(sf->templ.get(), crateTemplate);
    EXPECT_EQ(sf->target.get(), engine.TemplateScene().Find("/Spawner/Inner/Lid"));
    EXPECT_EQ(FooAt(engine, "/Spawner/Inner/Lid"), nullptr) << "templates are not found by scene searches";
    // Paths given to a transform are relative and have no leading slash. The lid of the nested
    // crate must target "Inner", the copy it belongs to, and not the Crate template.
    EXPECT_EQ(spawner->transform().Find("Inner/Lid")->object().ComponentOn<Foo>()->target.get(),
              &spawner->transform().Find("Inner")->object());

    // A template inside the scene: inactive, not awoken, copied with references into the copy.
    Foo* coin = FooAt(engine, "/Templates/Coin");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(m->templ.get(), &coin->object());
    // Still the initial -1, so OnCreate has not run. Unlike templates from files, this one is part
    // of the scene and a scene search does find it.
    EXPECT_EQ(coin->countAtCreate, -1);
    // The original is inactive in its place, yet the copy under /World must be active. The
    // original's reference to its own root has to become a reference to the copy.
    SceneObject* copy = engine.CopyObject(*m->templ, &world->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->activeInTree());
    EXPECT_EQ(copy->ComponentOn<Foo>()->target.get(), copy);
    EXPECT_EQ(copy->glyph, "o");

    // A template copied at run time, and the scene that holds nothing but a template instance.
    SceneObject* live = engine.CopyObject(*spawner);
    EXPECT_EQ(live->ComponentOn<Foo>()->target.get(), &live->transform().Find("Inner/Lid")->object());
    // Loading another scene comes last because the checks above use pointers into the first one.
    // `crateTemplate` is still used afterwards, since it belongs to the template scene.
    ASSERT_TRUE(engine.LoadSceneNow("Extra", false, error)) << error;
    SceneObject* inst = engine.FindPath("/Spawner");
    ASSERT_NE(inst, nullptr);
    EXPECT_TRUE(inst->activeInTree());
    EXPECT_EQ(inst->ComponentOn<Foo>()->target.get(), engine.FindPath("/Spawner/Inner/Lid"));
    EXPECT_EQ(inst->ComponentOn<Foo>()->templ.get(), crateTemplate);

    // Registering the same content twice would leave two templates of a name: refused, nothing added.
    EXPECT_EQ(Lines(RegisterContent(engine, kFixtures + "loader_content")),
              (std::vector<std::string>{R"(templates/Crate.json: a template named "Crate" is already loaded)",
                                        R"(templates/Spawner.json: a template named "Spawner" is already loaded)"}));
    // The refusal covers the whole folder: its two scenes are not added a second time either.
    EXPECT_EQ(engine.RegisteredScenes().size(), 2u);
}

TEST(LoaderContent, BrokenContentIsReportedInFullAndLoadsNothing) {
    // The order within one file is part of the check. For Broken.json, unknown types, keys and
    // templates come before wrong field values, so a new line belongs where the loader finds the
    // problem. The order of the files is left to InFileOrder.
    const std::vector<std::string> expected = InFileOrder({
        R"(templates/Box.json: /Crate: name: a template's root is named after its file: expected "Box", found "Crate")",
        R"(templates/Box.json: /Box: LoaderTest.Bar.hits: expected an integer, found string "many")",
        R"(templates/Knot.json: /Knot/Loop: template: templates form a cycle: Loop -> Knot -> Loop)",
        R"(templates/Loop.json: /Loop/Knot: template: templates form a cycle: Knot -> Loop -> Knot)",
        R"(scenes/Broken.json: assets/LoaderTest.Bar: "LoaderTest.Bar" is not a record type that assets can be made of)",
        R"(scenes/Broken.json: /A: LoaderTest.Nope: unknown component type "LoaderTest.Nope")",
        R"(scenes/Broken.json: /A/Child: activ: unknown key "activ" of an object)",
        R"(scenes/Broken.json: /B: template: no template named "Ghost" (templates/Ghost.json))",
        R"(scenes/Broken.json: /A: LoaderTest.Foo.count: expected an integer, found string "three")",
        R"(scenes/Broken.json: /A: LoaderTest.Foo.colour: unknown field "colour" of LoaderTest.Foo)",
        R"(scenes/Broken.json: /A: LoaderTest.Foo.target: no object at "/Missing/Thing": the scene has no root object "Missing")",
        R"(scenes/Broken.json: /A: LoaderTest.Foo.bar: the object /A has no LoaderTest.Bar)",
        R"(scenes/Broken.json: /A: LoaderTest.Foo.Score: the property "Score" is read-only)",
        R"(scenes/Broken.json: /A: LoaderTest.Foo.rules: no LoaderTest.Rules asset named "Hard" in the scene's "assets")",
        R"(scenes/Broken.json: /A: LoaderTest.Foo.links: [0]: no operation "Explode" on /A/Child)",
        R"(scenes/Broken.json: /A: LoaderTest.Foo.steps: [0]: label: expected a string, found integer 5)",
        R"(scenes/Broken.json: /C: LoaderTest.Foo: the instance of template "Box" has no LoaderTest.Foo to override)",
        R"(scenes/Broken.json: assets/LoaderTest.Rules/Cheap: reward: expected an integer, found string "lots")",
        R"(scenes/Malformed.json: malformed JSON: parse error at line 4, column 18: syntax error while parsing object key - unexpected '}'; expected string literal)",
        R"(scenes/Twin.json: scene: the scene is named after its file: expected "Twin", found "Twins")",
        R"(scenes/Twin.json: /T: position: expected a list of 3 numbers, found list [1, 2])",
        R"(scenes/Twin.json: buildIndex: build index 0 is already used by scenes/Broken.json)",
    });
    const std::string dir = kFixtures + "broken_content";
    ContentSummary summary;
    EXPECT_EQ(Lines(CheckContent(dir, &summary)), expected);
    // Files with problems are counted too, even Malformed.json, which cannot be parsed.
    EXPECT_EQ(summary.scenes, 3);
    EXPECT_EQ(summary.templates, 3);

    Engine engine;
    // Registering must report exactly what the check alone reports, and after a single problem it
    // must leave the engine without any scene or template of the folder.
    EXPECT_EQ(Lines(RegisterContent(engine, dir)), expected);
    EXPECT_TRUE(engine.RegisteredScenes().empty());
    EXPECT_TRUE(engine.TemplateScene().roots().empty());
    EXPECT_EQ(engine.LoadedScenes().size(), 1u) << "only the persistent scene: the check built nothing that stayed";
}

// Problems found in content given as texts, one case each.
TEST(LoaderContent, EdgeCasesAreReportedNotCrashed) {
    // 200 balanced brackets are valid JSON, so the only thing wrong with this text is its depth,
    // which is over the limit of 128.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    // Wraps a list of objects in an otherwise sound scene named after its file, so that the
    // objects hold the one problem of the case.
    const auto scene = [](const std::string& objects) { return R"({"scene": "S", "objects": )" + objects + "}"; };
    // Each case pairs files, as name and text, with the single message they must give. A count of
    // 1e300 must be refused and not converted, and an object whose name is refused is shown by its
    // position, as "/[0]".
    const std::vector<std::pair<std::map<std::string, std::string>, std::string>> cases = {
        {{{"scenes/S.json", deep}}, "scenes/S.json: the JSON is nested deeper than 128 levels"},
        {{{"scenes/S.txt", "{}"}}, "scenes/S.txt: not a scene or template file (scenes/NAME.json or templates/NAME.json)"},
        {{{"scenes/S.json", R"({"scene": "S", "scene": "S"})"}}, R"(scenes/S.json: the key "scene" is written twice in one JSON object)"},
        {{{"scenes/S.json", "[1]"}}, "scenes/S.json: a scene file is a JSON object {\"scene\": ..., \"objects\": [...]}, found list [1]"},
        {{{"scenes/S.json", scene(R"([{"name": "A", "components": [{"type": "LoaderTest.Foo", "count": 1e300}]}])")}},
         "scenes/S.json: /A: LoaderTest.Foo.count: expected an integer, found number 1e+300"},
        {{{"scenes/S.json", scene(R"([{"name": "A", "components": [{"type": "LoaderTest.Foo", "target": "A"}]}])")}},
         R"(scenes/S.json: /A: LoaderTest.Foo.target: a path starts with "/" (or "template:" for a template), found "A")"},
        {{{"scenes/S.json", scene(R"([{"name": "A", "components": [{"type": "LoaderTest.Foo", "target": "/A/B/C"}], "children": [{"name": "B"}]}])")}},
         R"(scenes/S.json: /A: LoaderTest.Foo.target: no object at "/A/B/C": /A/B has no child "C")"},
        {{{"scenes/S.json", scene(R"([{"name": "A", "components": [{"type": "LoaderTest.Foo", "spawner": "template:Nope"}]}])")}},
         R"(scenes/S.json: /A: LoaderTest.Foo.spawner: no template named "Nope")"},
        {{{"scenes/S.json", scene(R"([{"name": "A", "components": {"type": "LoaderTest.Foo"}}])")}},
         R"(scenes/S.json: /A: components: expected a list of components, found object {"type": "LoaderTest.Foo"})"},
        {{{"scenes/S.json", scene(R"([{"name": "A/B"}])")}}, R"(scenes/S.json: /[0]: name: expected a non-empty name without "/", found string "A/B")"},
        {{{"templates/P.json", R"({"name": "P", "components": [{"type": "LoaderTest.Foo", "target": "/Other"}]})"}},
         R"(templates/P.json: /P: LoaderTest.Foo.target: a path in template "P" starts at its root "/P", found "/Other")"},
        {{{"templates/P.json", R"({"name": "P", "components": [{"type": "LoaderTest.Foo", "rules": "Easy"}]})"}},
         R"(templates/P.json: /P: LoaderTest.Foo.rules: a template cannot name assets ("Easy"); write the LoaderTest.Rules in place)"},
        {{{"templates/P.json", R"({"name": "P", "children": [{"template": "P"}]})"}},
         "templates/P.json: /P/P: template: templates form a cycle: P -> P"},
        {{{"scenes/S.json", scene(R"([{"name": "A", "overrides": {}}])")}},
         R"(scenes/S.json: /A: overrides: "overrides" belong to a template instance (an object with "template"))"},
    };
    for (const auto& [files, message] : cases) {
        // The expected list has exactly one entry, so a follow-up problem caused by the first one
        // fails the case as well.
        const auto errors = Lines(CheckContentFiles(files));
        EXPECT_EQ(errors, std::vector<std::string>{message}) << files.begin()->second;
    }
    // A missing folder is itself a problem, reported under the folder's path because there is no
    // file to name.
    EXPECT_EQ(Lines(CheckContent(kFixtures + "no_such_folder")), std::vector<std::string>{kFixtures + "no_such_folder: no content folder here"});
}

}  // namespace
