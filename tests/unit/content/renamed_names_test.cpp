// Content written with the names the engine used before its present words: the loader and
// `torquelle check` refuse each old type, field and operation and name the one that replaced it.
// The cases come from the table itself, so a row whose new name does not exist fails here too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/lib/check_command.h"
#include "engine/registry.h"
#include "engine/scene_file.h"
#include "engine/scene_file_migration.h"

namespace {

using tq::RenamedName;

// A component type that can be created and is `owner` or derives from it: the owner itself when it
// can be created, else the first such type by name.
const tq::TypeInfo* CreatableOf(const std::string& owner) {
    const tq::TypeInfo* base = tq::Registry::Find(owner);
    if (base == nullptr) return nullptr;
    if (base->create) return base;
    std::vector<const tq::TypeInfo*> all = tq::Registry::All();
    std::sort(all.begin(), all.end(), [](const auto* a, const auto* b) { return a->name < b->name; });
    for (const tq::TypeInfo* t : all)
        if (t->isComponent && t->create && t->IsA(*base)) return t;
    return nullptr;
}

std::string Scene(const std::string& components) {
    return R"({"scene": "S", "objects": [{"name": "A", "components": [)" + components + "]}]}";
}

// The one problem of a scene file, as `torquelle check` prints it.
std::string OnlyProblem(const std::string& components) {
    const auto errors = tq::CheckContentFiles({{"scenes/S.json", Scene(components)}});
    if (errors.size() != 1) return std::to_string(errors.size()) + " problems:\n" + tq::FormatContentErrors(errors);
    return errors.front().ToString();
}

TEST(LoaderRenamedNames, EveryOldNameIsRefusedNamingItsNewOne) {
    for (const RenamedName& r : tq::RenamedNames()) {
        SCOPED_TRACE(r.oldName + " -> " + r.newName);
        const std::string hint = ": " + r.oldName + " is now " + r.newName;
        switch (r.kind) {
            case RenamedName::Kind::Type: {
                const tq::TypeInfo* now = tq::Registry::Find(r.newName);
                ASSERT_TRUE(now != nullptr && now->isComponent);
                EXPECT_EQ(tq::Registry::Find(r.oldName), nullptr);
                EXPECT_EQ(OnlyProblem(R"({"type": ")" + r.oldName + R"("})"),
                          "scenes/S.json: /A: " + r.oldName + ": unknown component type \"" + r.oldName + "\"" + hint);
                const std::string binding = OnlyProblem(R"({"type": "Button", "onClick": [{"target": "/A", "component": ")" +
                                                        r.oldName + R"(", "operation": "Press"}]})");
                EXPECT_TRUE(binding.ends_with("unknown component type \"" + r.oldName + "\"" + hint)) << binding;
                break;
            }
            case RenamedName::Kind::Field:
                for (const std::string& owner : r.owners) {
                    const tq::TypeInfo* type = CreatableOf(owner);
                    ASSERT_NE(type, nullptr) << owner;
                    EXPECT_NE(type->FindField(r.newName), nullptr) << type->name;
                    EXPECT_EQ(OnlyProblem(R"({"type": ")" + type->name + R"(", ")" + r.oldName + R"(": 1})"),
                              "scenes/S.json: /A: " + type->name + "." + r.oldName + ": unknown field \"" + r.oldName + "\" of " +
                                  type->name + hint);
                }
                break;
            case RenamedName::Kind::Operation:
                for (const std::string& owner : r.owners) {
                    const tq::TypeInfo* type = CreatableOf(owner);
                    ASSERT_NE(type, nullptr) << owner;
                    EXPECT_NE(type->FindOperation(r.newName), nullptr) << type->name;
                    const std::string problem = OnlyProblem(
                        R"({"type": ")" + type->name + R"("}, {"type": "Button", "onClick": [{"target": "/A", "operation": ")" +
                        r.oldName + R"("}]})");
                    EXPECT_TRUE(problem.ends_with("no operation \"" + r.oldName + "\" on /A" + hint)) << problem;
                }
                break;
        }
    }
}

TEST(LoaderRenamedNames, TheCheckCommandNamesTheNewType) {
    const RenamedName& r = tq::RenamedNames().front();
    ASSERT_EQ(r.kind, RenamedName::Kind::Type);
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "renamed_names_content";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes/S.json") << Scene(R"({"type": ")" + r.oldName + R"("})");

    std::ostringstream out;
    EXPECT_EQ(tq::cli::RunCheck(dir.string(), out), 1);
    EXPECT_NE(out.str().find("unknown component type \"" + r.oldName + "\": " + r.oldName + " is now " + r.newName + "\n"),
              std::string::npos)
        << out.str();
    std::filesystem::remove_all(dir);
}

}  // namespace
