// Building scenes and templates from the loader's inner form, in two passes: every object and
// component first (so a path may name any object of the file), then every field value through the
// registry. A template instance is built from the template's own description in place, so its paths,
// references and values are checked where it is used; paths inside it are relative to its copy.
#include <algorithm>
#include <deque>
#include <set>
#include <string_view>

#include "engine/engine.h"
#include "engine/scene_file_ir.h"

namespace tq {

namespace {
std::map<std::string, std::vector<ContentValidator>>& Validators() {
    static std::map<std::string, std::vector<ContentValidator>> table;
    return table;
}
}  // namespace

bool RegisterContentValidator(const std::string& typeName, ContentValidator validator) {
    Validators()[typeName].push_back(std::move(validator));
    return true;
}

}  // namespace tq

namespace tq::scenefile {

namespace {

// Assets by kind and name. The keys view the names in the scene file's description, which
// outlives the build; a lookup makes no strings.
using AssetKey = std::pair<std::string_view, std::string_view>;

struct AssetTable {
    const FileDoc* doc = nullptr;
    Scene* scene = nullptr;
    std::map<AssetKey, const AssetDecl*> declared;  // the file's declarations
    std::map<AssetKey, std::shared_ptr<void>> made;
    std::set<AssetKey> inProgress;
};

// Where paths and asset names of a part of the tree are resolved: a scene file's own objects, or
// the copy of a template (its root standing for "/TemplateName").
struct Scope {
    const FileDoc* doc = nullptr;
    SceneObject* root = nullptr;     // template scopes
    Scene* scene = nullptr;         // scene scopes
    AssetTable* assets = nullptr;   // scene scopes
};

struct Job {
    Scope* scope;
    const ObjectNode* node;
    Component* component;         // null for an override: found on overrideTarget in the second pass
    SceneObject* overrideTarget;
    const ComponentNode* values;
};

// The non-empty parts of a slash-separated path, as views into it (resolving a path allocates
// nothing unless it fails: a scene load resolves thousands).
void Segments(std::string_view s, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t start = 0;
    while (start <= s.size()) {
        const std::size_t slash = s.find('/', start);
        const std::string_view part = s.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!part.empty()) out.push_back(part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
}

SceneObject* Child(const SceneObject& g, std::string_view name) {
    for (const auto& c : g.children())
        if (c->name == name) return c.get();
    return nullptr;
}

SceneObject* Root(const Scene& s, std::string_view name) {
    for (const auto& r : s.roots())
        if (r->name == name) return r.get();
    return nullptr;
}

// Walks the remaining segments down from g; on a missing step says which object lacks which child
// (shownRoot and the segments walked so far name it).
SceneObject* Walk(SceneObject* g, const std::vector<std::string_view>& segs, std::size_t from, std::string_view shownRootPrefix,
                 std::string_view shownRoot, std::string& e) {
    for (std::size_t i = from; i < segs.size(); ++i) {
        SceneObject* next = Child(*g, segs[i]);
        if (next == nullptr) {
            std::string at = std::string(shownRootPrefix) + std::string(shownRoot);
            for (std::size_t j = from; j < i; ++j) at += "/" + std::string(segs[j]);
            e = at + " has no child \"" + std::string(segs[i]) + "\"";
            return nullptr;
        }
        g = next;
    }
    return g;
}

class Builder {
public:
    Builder(Engine& engine, const Content& content, std::vector<ContentError>& errors) : engine_(engine), content_(content), errors_(errors) {}

    void Templates(Scene& templateScene) {
        for (const auto& [name, doc] : content_.templates) {
            if (doc->objects.empty()) continue;
            Scope& s = NewScope(doc.get());
            stack_ = {name};
            top_ = doc.get();
            Expand(doc->objects.front(), nullptr, &templateScene, s, true, 0);
            stack_.clear();
        }
        RunJobs();
    }

    void SceneFile(const FileDoc& doc, Scene& scene, bool runChecks) {
        AssetTable table;
        table.doc = &doc;
        table.scene = &scene;
        for (const auto& a : doc.assets) table.declared[AssetKey(a.kind, a.name)] = &a;  // the last of a key, as named
        Scope& s = NewScope(&doc);
        s.scene = &scene;
        s.assets = &table;
        top_ = &doc;
        for (const auto& n : doc.objects) Expand(n, nullptr, &scene, s, false, 0);
        RunJobs();
        // Assets no field named are still made (and checked): code may look them up by name.
        for (const auto& a : doc.assets)
            if (table.made.count(AssetKey(a.kind, a.name)) == 0) MakeAsset(s, a);
        for (const auto& [k, v] : doc.settings) scene.settings[k] = v;
        // The content checks read a whole, sound scene; on a broken one they would only add noise.
        const bool sound = std::none_of(errors_.begin(), errors_.end(), [&](const ContentError& e) { return e.file == doc.file; });
        if (runChecks && sound && !Validators().empty())
            for (const auto& r : scene.roots()) Validate(doc, *r);
    }

private:
    void Validate(const FileDoc& doc, const SceneObject& g) {
        for (const auto& c : g.components()) {
            for (const TypeInfo* t = &c->typeInfo(); t != nullptr; t = t->base) {
                auto it = Validators().find(t->name);
                if (it == Validators().end()) continue;
                for (const auto& check : it->second) {
                    std::vector<ContentProblem> problems;
                    try {
                        check(*c, problems);
                    } catch (const std::exception& e) {
                        problems.push_back({"", std::string("the content check failed: ") + e.what()});
                    }
                    for (const auto& p : problems) Error(doc.file, g.Path(), c->typeInfo().name, p.field, p.message);
                }
            }
        }
        for (const auto& ch : g.children()) Validate(doc, *ch);
    }

    void Error(const std::string& file, const std::string& path, const std::string& component, const std::string& field,
               const std::string& message) {
        errors_.push_back({file, path, component, field, message});
    }

    Scope& NewScope(const FileDoc* doc) {
        scopes_.emplace_back();
        scopes_.back().doc = doc;
        return scopes_.back();
    }

    // Whether one more object, `depth` levels down, stays within the bounds; reports the first
    // one that does not (and from then on nothing more is built).
    bool Room(const ObjectNode& node, const Scope& scope, int depth) {
        if (overLimit_) return false;
        if (depth >= kMaxContentDepth) {
            Error(scope.doc->file, node.path, "", "",
                  "objects nest deeper than " + std::to_string(kMaxContentDepth) + " levels after expanding templates: nothing past them is built");
            overLimit_ = true;
        } else if (!node.templateName.empty() && content_.templates.count(node.templateName) != 0) {
            return true;  // the template's root is counted where its own node is expanded
        } else if (++objects_ > kMaxContentObjects) {
            Error(top_->file, "", "", "",
                  "more than " + std::to_string(kMaxContentObjects) + " objects after expanding templates" +
                      (top_->isTemplate ? " (the templates together)" : "") + ": nothing past them is built");
            overLimit_ = true;
        }
        return !overLimit_;
    }

    // Counts the object's collision shapes, 2D and 3D, against the bounds of the scene and of the
    // body each belongs to (the nearest one of its dimension on the object or above it, as the
    // physics attaches it). A body with thousands of shapes stalls the physics, and far more stop
    // it; past the scene's bound nothing more is built.
    void CountShapes(const ObjectNode& node, const SceneObject& g, const Scope& scope) {
        static const TypeInfo* const kBody[2] = {Registry::Find("Body"), Registry::Find("Body2D")};
        static const TypeInfo* const kShape[2] = {Registry::Find("Shape"), Registry::Find("Shape2D")};
        for (int d = 0; d < 2; ++d)
            if (kBody[d] != nullptr && std::any_of(g.components().begin(), g.components().end(),
                                                   [&](const auto& c) { return c->typeInfo().IsA(*kBody[d]); }))
                bodies_.push_back({g.Path(), d == 1, 0});
        for (const auto& c : g.components()) {
            const TypeInfo& type = c->typeInfo();
            int d = 0;
            while (d < 2 && !(kShape[d] != nullptr && type.IsA(*kShape[d]))) ++d;
            if (d == 2) continue;
            if (++shapes_ > kMaxSceneShapes) {
                Error(scope.doc->file, node.path, type.name, "",
                      "more than " + std::to_string(kMaxSceneShapes) + " collision shapes in " +
                          (top_->isTemplate ? "the templates together" : "the scene") + ": nothing past them is built");
                overLimit_ = true;
                return;
            }
            auto body = std::find_if(bodies_.rbegin(), bodies_.rend(), [&](const BodyShapes& b) { return b.twoD == (d == 1); });
            if (body != bodies_.rend() && ++body->shapes == kMaxBodyShapes + 1)
                Error(scope.doc->file, node.path, type.name, "",
                      "more than " + std::to_string(kMaxBodyShapes) + " collision shapes on the body of " + body->path);
        }
    }

    // Components of a type that makes no sense twice on one object, when node added a second.
    void CheckOnePerObject(const ObjectNode& node, const SceneObject& g, const Scope& scope) {
        std::vector<const TypeInfo*> reported;
        for (const auto& c : node.components) {
            const TypeInfo* single = c.type;
            while (single != nullptr && !single->onePerObject) single = single->base;
            if (single == nullptr || std::find(reported.begin(), reported.end(), single) != reported.end()) continue;
            const auto count = std::count_if(g.components().begin(), g.components().end(),
                                             [&](const auto& have) { return have->typeInfo().IsA(*single); });
            if (count < 2) continue;
            reported.push_back(single);
            Error(scope.doc->file, node.path, single->name, "",
                  "an object holds at most one " + single->name + ", found " + std::to_string(count));
        }
    }

    SceneObject* Expand(const ObjectNode& node, Transform* parent, Scene* target, Scope& scope, bool scopeRoot, int depth) {
        if (!Room(node, scope, depth)) return nullptr;
        SceneObject* g = nullptr;
        bool copied = false;  // a template instance whose template could be copied
        if (!node.templateName.empty()) {
            auto it = content_.templates.find(node.templateName);
            if (it == content_.templates.end()) {
                Error(scope.doc->file, node.path, "", "template", "no template named \"" + node.templateName + "\" (templates/" + node.templateName + ".json)");
            } else if (std::find(stack_.begin(), stack_.end(), node.templateName) != stack_.end()) {
                std::string chain;
                for (auto s = std::find(stack_.begin(), stack_.end(), node.templateName); s != stack_.end(); ++s) chain += *s + " -> ";
                Error(scope.doc->file, node.path, "", "template", "templates form a cycle: " + chain + node.templateName);
            } else if (!it->second->objects.empty()) {
                stack_.push_back(node.templateName);
                Scope& inner = NewScope(it->second.get());
                g = Expand(it->second->objects.front(), parent, target, inner, true, depth);
                stack_.pop_back();
                if (g == nullptr) return nullptr;  // past a bound
                copied = true;
            }
            // A missing template still leaves an object, so the rest of the file can be checked.
            if (g == nullptr) g = engine_.CreateObject(node.templateName, parent, parent != nullptr ? nullptr : target);
            if (!node.name.empty()) g->name = node.name;
        } else {
            g = engine_.CreateObject(node.name, parent, parent != nullptr ? nullptr : target);
        }
        if (scopeRoot) scope.root = g;
        if (node.tag) g->tag = *node.tag;
        if (node.glyph) g->glyph = *node.glyph;
        if (node.layer) g->layer = *node.layer;
        if (node.active) g->SetActiveFlag(*node.active);
        if (node.position) g->transform().SetLocalPosition(*node.position);
        if (node.rotation) g->transform().SetLocalRotationAngles(*node.rotation);
        if (node.scale) g->transform().SetLocalScale(*node.scale);
        for (const auto& c : node.components) {
            Component* comp = g->CreateComponent(*c.type);
            if (comp == nullptr) {
                Error(scope.doc->file, node.path, c.type->name, "", "the component cannot be created");
                continue;
            }
            jobs_.push_back({&scope, &node, comp, nullptr, &c});
        }
        CheckOnePerObject(node, *g, scope);
        const std::size_t bodiesBefore = bodies_.size();
        CountShapes(node, *g, scope);
        if (copied)
            for (const auto& o : node.overrides) jobs_.push_back({&scope, &node, nullptr, g, &o});
        for (const auto& ch : node.children) Expand(ch, &g->transform(), target, scope, false, depth + 1);
        bodies_.resize(bodiesBefore);  // the bodies of this object's tree end with it
        return g;
    }

    AssignContext ContextFor(Scope& scope) {
        AssignContext ctx;
        ctx.resolveObject = [this, &scope](const std::string& path, std::string& e) -> Object* { return Resolve(scope, path, e); };
        ctx.resolveAsset = [this, &scope](const std::string& kind, const std::string& name, std::string& e) {
            return ResolveAsset(scope, kind, name, e);
        };
        return ctx;
    }

    // Sets every value of a field list on obj (a component or a record of type).
    void Assign(void* obj, const TypeInfo& type, const FieldList& fields, Scope& scope, const std::string& file,
                const std::string& path, const std::string& component) {
        const AssignContext ctx = ContextFor(scope);
        for (const auto& [name, value] : fields) {
            const FieldInfo* f = type.FindField(name);
            if (f == nullptr) {
                Error(file, path, component, name, "unknown field \"" + name + "\" of " + type.name);
                continue;
            }
            if (!f->set) {
                Error(file, path, component, name, "the property \"" + name + "\" is read-only");
                continue;
            }
            std::string e;
            bool ok = false;
            try {
                ok = f->set(obj, value, ctx, e);
            } catch (const std::exception& ex) {
                e = std::string("setting it failed: ") + ex.what();
            } catch (...) {
                e = "setting it failed";
            }
            if (!ok) Error(file, path, component, name, e.empty() ? "cannot set the value " + value.ToShortText() : e);
        }
    }

    void RunJobs() {
        for (const Job& j : jobs_) {
            Component* c = j.component;
            const TypeInfo& type = *j.values->type;
            if (c == nullptr) {
                c = j.overrideTarget->ComponentOn(type);
                if (c == nullptr) {
                    Error(j.scope->doc->file, j.node->path, type.name, "",
                          "the instance of template \"" + j.node->templateName + "\" has no " + type.name + " to override");
                    continue;
                }
            }
            Assign(c, type, j.values->fields, *j.scope, j.scope->doc->file, j.node->path, type.name);
        }
        jobs_.clear();
    }

    Object* Resolve(const Scope& scope, const std::string& path, std::string& e) {
        static const std::string kTemplate = "template:";
        std::vector<std::string_view>& segs = segments_;
        if (path.rfind(kTemplate, 0) == 0) {
            Segments(std::string_view(path).substr(kTemplate.size()), segs);
            if (segs.empty()) {
                e = "\"" + path + "\" names no template";
                return nullptr;
            }
            SceneObject* root = Root(engine_.TemplateScene(), segs[0]);
            if (root == nullptr) {
                e = "no template named \"" + std::string(segs[0]) + "\"";
                return nullptr;
            }
            return Walk(root, segs, 1, kTemplate, segs[0], e);
        }
        if (path.empty() || path[0] != '/') {
            e = "a path starts with \"/\" (or \"template:\" for a template), found \"" + path + "\"";
            return nullptr;
        }
        Segments(path, segs);
        if (segs.empty()) {
            e = "\"" + path + "\" names no object";
            return nullptr;
        }
        SceneObject* root = nullptr;
        if (scope.doc->isTemplate) {
            if (segs[0] != scope.doc->name) {
                e = "a path in template \"" + scope.doc->name + "\" starts at its root \"/" + scope.doc->name + "\", found \"" + path + "\"";
                return nullptr;
            }
            root = scope.root;
        } else {
            root = Root(*scope.scene, segs[0]);
            if (root == nullptr) {
                e = "no object at \"" + path + "\": the scene has no root object \"" + std::string(segs[0]) + "\"";
                return nullptr;
            }
        }
        std::string why;
        SceneObject* g = Walk(root, segs, 1, "/", segs[0], why);
        if (g == nullptr) e = "no object at \"" + path + "\": " + why;
        return g;
    }

    std::shared_ptr<void> ResolveAsset(Scope& scope, const std::string& kind, const std::string& name, std::string& e) {
        if (scope.assets == nullptr) {
            e = "a template cannot name assets (\"" + name + "\"); write the " + kind + " in place";
            return nullptr;
        }
        AssetTable& t = *scope.assets;
        const AssetKey key(kind, name);
        if (auto it = t.made.find(key); it != t.made.end()) return it->second;  // made from its declaration
        const auto decl = t.declared.find(key);
        if (decl == t.declared.end()) {
            const AssetDecl* otherKind = nullptr;
            for (const auto& a : t.doc->assets)
                if (a.name == name && a.kind != kind) otherKind = &a;
            e = otherKind != nullptr ? "the asset \"" + name + "\" is a " + otherKind->kind + ", not a " + kind
                                     : "no " + kind + " asset named \"" + name + "\" in the scene's \"assets\"";
            return nullptr;
        }
        if (t.inProgress.count(key) != 0) {
            e = "the asset " + kind + " \"" + name + "\" refers to itself";
            return nullptr;
        }
        return MakeAsset(scope, *decl->second);
    }

    std::shared_ptr<void> MakeAsset(Scope& scope, const AssetDecl& a) {
        AssetTable& t = *scope.assets;
        const AssetKey key(a.kind, a.name);
        std::shared_ptr<void> p = a.type->makeShared();
        t.inProgress.insert(key);
        Assign(p.get(), *a.type, a.fields, scope, t.doc->file, "assets/" + a.kind + "/" + a.name, "");
        t.inProgress.erase(key);
        t.made[key] = p;
        t.scene->assets[a.kind][a.name] = p;
        return p;
    }

    Engine& engine_;
    const Content& content_;
    std::vector<ContentError>& errors_;
    std::deque<Scope> scopes_;  // stable addresses: jobs and resolvers point at them
    std::vector<Job> jobs_;
    std::vector<std::string> stack_;  // templates being expanded, to find cycles
    std::vector<std::string_view> segments_;  // the parts of the path being resolved
    const FileDoc* top_ = nullptr;            // the file being built (a scene, or the template begun)
    std::size_t objects_ = 0;                 // built so far
    bool overLimit_ = false;                  // a bound was passed: nothing more is built
    struct BodyShapes {
        std::string path;  // of the body's object
        bool twoD = false;
        std::size_t shapes = 0;
    };
    std::vector<BodyShapes> bodies_;  // the bodies above the object being built, nearest last
    std::size_t shapes_ = 0;          // collision shapes built so far
};

}  // namespace

void BuildTemplates(Engine& engine, const Content& content, Scene& templateScene, std::vector<ContentError>& errors) {
    Builder(engine, content, errors).Templates(templateScene);
}

void BuildScene(Engine& engine, const Content& content, const FileDoc& doc, Scene& scene, std::vector<ContentError>& errors,
                bool runChecks) {
    Builder(engine, content, errors).SceneFile(doc, scene, runChecks);
}

}  // namespace tq::scenefile
