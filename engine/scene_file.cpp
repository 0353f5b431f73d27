// The scene-file loader's entry points: reading a content folder, checking all of it in a private
// engine, and registering the scenes of sound content with the caller's engine.
#include "engine/scene_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/engine.h"
#include "engine/scene_file_ir.h"

namespace tq {

namespace fs = std::filesystem;

// Empty parts are skipped with their separator: a file and a message alone give "file: message",
// and a field without a component gets no leading dot.
std::string ContentError::ToString() const {
    std::string out = file;
    auto add = [&out](const std::string& s) {
        if (s.empty()) return;
        if (!out.empty()) out += ": ";
        out += s;
    };
    add(objectPath);
    std::string where = component;
    if (!field.empty()) where += (where.empty() ? "" : ".") + field;
    add(where);
    add(message);
    return out;
}

std::string FormatContentErrors(const std::vector<ContentError>& errors) {
    std::string out;
    for (const auto& e : errors) out += (out.empty() ? "" : "\n") + e.ToString();
    return out;
}

namespace {

// The same problem may be met twice (a template checked alone and again where it is used). The
// problems of a file are kept together, in the order they were found.
std::vector<ContentError> Unique(std::vector<ContentError> errors) {
    std::vector<ContentError> out;
    std::set<std::string> seen;
    // The full text is the key, so two problems count as the same only when every part shown
    // matches; the first one met is kept.
    for (auto& e : errors)
        if (seen.insert(e.ToString()).second) out.push_back(std::move(e));
    // Only the file is compared, so the sort must be stable to keep each file's problems in the
    // order found.
    std::stable_sort(out.begin(), out.end(), [](const ContentError& a, const ContentError& b) { return a.file < b.file; });
    return out;
}

// Fills files with texts keyed like "scenes/Menu.json", the form ParseAll expects. A missing
// content folder ends the read and a missing scenes folder is an error, but a missing templates
// folder is fine.
void ReadFolder(const std::string& dir, std::map<std::string, std::string>& files, std::vector<ContentError>& errors) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        errors.push_back({dir, "", "", "", "no content folder here"});
        return;
    }
    if (!fs::is_directory(fs::path(dir) / "scenes", ec)) errors.push_back({"scenes/", "", "", "", "the content folder has no scenes folder"});
    for (const char* sub : {"scenes", "templates"}) {
        const fs::path folder = fs::path(dir) / sub;
        if (!fs::is_directory(folder, ec)) continue;
        std::vector<fs::path> found;
        // Opening and advancing report through ec instead of throwing; a failure stops the
        // listing, and the files found before it are still read below.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".json" && it->is_regular_file(ec)) found.push_back(it->path());
        if (ec) errors.push_back({std::string(sub) + "/", "", "", "", "cannot list the folder: " + ec.message()});
        for (const auto& p : found) {
            const std::string name = std::string(sub) + "/" + p.filename().string();
            std::ifstream in(p, std::ios::binary);
            std::ostringstream text;
            if (in) text << in.rdbuf();
            // An empty file sets the fail bit on text, not on in, so it passes here and goes on as
            // an empty text.
            if (!in || in.bad()) {
                errors.push_back({name, "", "", "", "cannot read the file"});
                continue;
            }
            files[name] = text.str();
        }
    }
}

// Parses every file even after problems, so one run reports them all. The result therefore holds
// only the files that gave a document, and callers must look at errors before using it.
std::shared_ptr<scenefile::Content> ParseAll(const std::map<std::string, std::string>& files, std::vector<ContentError>& errors,
                                             ContentSummary& summary) {
    auto content = std::make_shared<scenefile::Content>();
    std::map<int, std::string> byIndex;
    std::size_t objects = 0;  // of every file so far
    for (const auto& [name, text] : files) {
        static const std::string kScenes = "scenes/", kPrefabs = "templates/";
        const bool isScene = name.rfind(kScenes, 0) == 0;
        const bool isTemplate = name.rfind(kPrefabs, 0) == 0;
        const std::string rest = name.substr(isScene ? kScenes.size() : isTemplate ? kPrefabs.size() : 0);
        // The name must be longer than the extension and lie directly in its folder: "Menu.json"
        // gives the stem "Menu", while ".json" and "sub/Menu.json" are refused.
        const bool jsonName = rest.size() > 5 && rest.compare(rest.size() - 5, 5, ".json") == 0 && rest.find('/') == std::string::npos;
        if ((!isScene && !isTemplate) || !jsonName) {
            errors.push_back({name, "", "", "", "not a scene or template file (scenes/NAME.json or templates/NAME.json)"});
            continue;
        }
        const std::string stem = rest.substr(0, rest.size() - 5);
        auto doc = scenefile::ParseFile(name, stem, isTemplate, text, errors, objects);
        if (isTemplate) {
            // Counted before doc is looked at, so the summary includes files that failed to parse.
            ++summary.templates;
            if (doc) content->templates[stem] = doc;
            continue;
        }
        ++summary.scenes;
        if (!doc) continue;
        if (doc->buildIndex) {
            // emplace keeps the first holder of an index, and files come in name order, so the
            // later name gets the error. Its scene is still added below, so the trial build can
            // report its other problems too.
            auto [it, fresh] = byIndex.emplace(*doc->buildIndex, name);
            if (!fresh)
                errors.push_back({name, "", "", "buildIndex",
                                  "build index " + std::to_string(*doc->buildIndex) + " is already used by " + it->second});
        }
        content->scenes.push_back(doc);
    }
    return content;
}

// Builds all of the content in a private engine, reporting every problem; nothing is kept.
void TrialBuild(const scenefile::Content& content, std::vector<ContentError>& errors) {
    Engine scratch;
    try {
        // Templates come first because "template:" paths in scenes are looked up in the engine's
        // template scene.
        scenefile::BuildTemplates(scratch, content, scratch.TemplateScene(), errors);
    } catch (const std::exception& e) {
        errors.push_back({"templates/", "", "", "", std::string("building the templates failed: ") + e.what()});
    }
    for (const auto& doc : content.scenes) {
        // Registered as -1 and loaded by name, so a missing or duplicate build index does not
        // matter here. The builder captures the loop's variables by reference and must run within
        // this iteration.
        scratch.RegisterScene(-1, doc->name, [&](Scene& s, std::string&) {
            try {
                scenefile::BuildScene(scratch, content, *doc, s, errors);
            } catch (const std::exception& e) {
                errors.push_back({doc->file, "", "", "", std::string("building the scene failed: ") + e.what()});
            }
            return false;  // checked, not kept
        });
        // The builder has already put its problems in errors, so the load's own message is
        // dropped.
        std::string ignored;
        scratch.LoadSceneNow(doc->name, true, ignored);
    }
}

// Returns null when parsing threw, and may return content alongside problems, so success means
// both an empty errors and a non-null result. Problems already in errors, such as those from
// ReadFolder, are kept and sorted in with the new ones.
std::shared_ptr<scenefile::Content> Check(const std::map<std::string, std::string>& files, std::vector<ContentError>& errors,
                                          ContentSummary& summary) {
    std::shared_ptr<scenefile::Content> content;
    try {
        content = ParseAll(files, errors, summary);
        // Runs even when parsing found problems, so broken references and values show up in the
        // same report.
        TrialBuild(*content, errors);
    } catch (const std::exception& e) {
        errors.push_back({"", "", "", "", std::string("the check failed: ") + e.what()});
    }
    errors = Unique(std::move(errors));
    return content;
}

}  // namespace

std::vector<ContentError> CheckContentFiles(const std::map<std::string, std::string>& files, ContentSummary* summary) {
    std::vector<ContentError> errors;
    ContentSummary s;
    Check(files, errors, s);
    if (summary != nullptr) *summary = s;
    return errors;
}

// Folder problems do not stop the check: whatever could be read is still parsed and built, and all
// problems come back in one list.
std::vector<ContentError> CheckContent(const std::string& contentDir, ContentSummary* summary) {
    std::vector<ContentError> errors;
    std::map<std::string, std::string> files;
    ReadFolder(contentDir, files, errors);
    ContentSummary s;
    Check(files, errors, s);
    if (summary != nullptr) *summary = s;
    return errors;
}

// Works in stages, each returning early on problems: read and check, compare template names, build
// the templates, then register the scenes. The caller's engine is not touched before the templates
// are built.
std::vector<ContentError> RegisterContent(Engine& engine, const std::string& contentDir) {
    std::vector<ContentError> errors;
    std::map<std::string, std::string> files;
    ReadFolder(contentDir, files, errors);
    ContentSummary summary;
    std::shared_ptr<const scenefile::Content> content = Check(files, errors, summary);
    if (!errors.empty() || !content) return errors;
    // A "template:" path takes the first root with a matching name, so a second template of that
    // name could never be reached.
    for (const auto& [name, doc] : content->templates)
        for (const auto& r : engine.TemplateScene().roots())
            if (r->name == name) errors.push_back({doc->file, "", "", "", "a template named \"" + name + "\" is already loaded"});
    if (!errors.empty()) return errors;
    try {
        scenefile::BuildTemplates(engine, *content, engine.TemplateScene(), errors);
    } catch (const std::exception& e) {
        errors.push_back({"templates/", "", "", "", std::string("loading the templates failed: ") + e.what()});
    }
    if (!errors.empty()) return Unique(std::move(errors));
    Engine* eng = &engine;
    for (const auto& d : content->scenes) {
        const scenefile::FileDoc* doc = d.get();
        // Runs on each load, from the parsed content and not from disk. Capturing content by value
        // keeps the document behind the raw doc pointer alive after this function returns; eng is
        // not owned and must outlive the builder.
        engine.RegisterScene(doc->buildIndex.value_or(-1), doc->name, [content, doc, eng](Scene& scene, std::string& error) {
            std::vector<ContentError> errs;
            try {
                // The false skips only the registered content validators; a path or value that
                // fails to resolve still lands in errs and fails the load.
                scenefile::BuildScene(*eng, *content, *doc, scene, errs, false);  // checked by Check above
            } catch (const std::exception& e) {
                errs.push_back({doc->file, "", "", "", std::string("building the scene failed: ") + e.what()});
            }
            if (errs.empty()) return true;
            error = FormatContentErrors(Unique(std::move(errs)));
            return false;
        });
    }
    return errors;
}

}  // namespace tq
