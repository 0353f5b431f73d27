// `torquelle check` on the mini-game boards: a board that cannot work as laid out (a claw with no
// floor under it, a coin board without its five slot tags, positions and rewards that differ in
// number, a wheel whose knife cannot be stuck) is reported with file, object path and field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/unit/minigames2/shipped_scene.h"

using namespace minigames2;
using nlohmann::json;

namespace {

// The shipped files of one scene, by content-relative name, with the scene's JSON to edit.
struct Board {
    std::map<std::string, std::string> files;
    json scene;
    std::string name;
    explicit Board(const std::string& sceneName) : name("scenes/" + sceneName + ".json") {
        const std::string dir = ContentOf(sceneName);
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            if (e.is_regular_file()) files[std::filesystem::relative(e.path(), dir).string()] = ReadText(e.path());
        std::filesystem::remove_all(dir);
        scene = json::parse(files[name]);
    }
    // The object at a path of names from the scene's roots.
    json& At(const std::vector<std::string>& path) {
        json* list = &scene["objects"];
        json* found = nullptr;
        for (const auto& n : path) {
            if (found != nullptr) list = &found->at("children");
            found = nullptr;
            for (auto& o : *list)
                if (o.value("name", "") == n) found = &o;
            if (found == nullptr) throw std::runtime_error("no object " + n);
        }
        return *found;
    }
    json& Component(const std::vector<std::string>& path, const std::string& type) {
        for (auto& c : At(path)["components"])
            if (c["type"] == type) return c;
        throw std::runtime_error("no component " + type);
    }
    std::vector<tq::ContentError> Check() {
        files[name] = scene.dump();
        return tq::CheckContentFiles(files);
    }
};

TEST(BoardCheck, ShippedBoardsAreSound) {
    for (const char* scene : {"TreasureHunt", "KnifeHit", "CoinDrop", "ClawMachine"}) {
        Board b(scene);
        EXPECT_EQ(tq::FormatContentErrors(b.Check()), "") << scene;
    }
}

TEST(BoardCheck, CoinBoardWithoutAllFiveSlotTags) {
    Board b("CoinDrop");
    b.At({"Board", "Slots", "Slot3"})["tag"] = "NoTag";
    b.At({"Board", "Slots", "Slot5"})["tag"] = "Slot5";
    const auto errors = b.Check();
    ASSERT_EQ(errors.size(), 1u) << tq::FormatContentErrors(errors);
    EXPECT_EQ(errors[0].file, "scenes/CoinDrop.json");
    EXPECT_EQ(errors[0].objectPath, "/Game");
    EXPECT_EQ(errors[0].component, "DropGame.MiniGameController");
    EXPECT_NE(errors[0].message.find("tagged Slot03, Slot05"), std::string::npos) << errors[0].message;

    // Four slot rewards for a five-slot board.
    Board four("CoinDrop");
    four.Component({"Game"}, "DropGame.MiniGameController")["RewardSlots"].erase(4);
    const auto e4 = four.Check();
    ASSERT_EQ(e4.size(), 1u) << tq::FormatContentErrors(e4);
    EXPECT_EQ(e4[0].field, "RewardSlots");
}

TEST(BoardCheck, ClawWithoutAFloorUnderItsWholeRange) {
    Board b("ClawMachine");
    // The floor only reaches x 0 from the left: the right half of the claw's range has nothing under it.
    b.At({"Machine", "Floor"})["position"] = json::array({-440, -480, 0});
    const auto errors = b.Check();
    ASSERT_EQ(errors.size(), 1u) << tq::FormatContentErrors(errors);
    EXPECT_EQ(errors[0].objectPath, "/Machine/Claw");
    EXPECT_EQ(errors[0].component, "ClawMachine.ClawController");
    EXPECT_NE(errors[0].message.find("no floor under the claw at local x 10"), std::string::npos) << errors[0].message;

    // A floor that is only a trigger stops nothing either.
    Board t("ClawMachine");
    t.Component({"Machine", "Floor"}, "BoxShape2D")["touchOnly"] = true;
    EXPECT_EQ(t.Check().size(), 1u);

    // A claw trigger without a moving body never reports the floor.
    Board k("ClawMachine");
    k.Component({"Machine", "Claw"}, "Body2D")["bodyType"] = "Static";
    const auto ek = k.Check();
    ASSERT_EQ(ek.size(), 1u) << tq::FormatContentErrors(ek);
    EXPECT_NE(ek[0].message.find("kinematic"), std::string::npos);

    // With a broken file the board checks stay quiet: only the file's own problem is reported.
    Board broken("ClawMachine");
    broken.At({"Machine", "Floor"})["position"] = json::array({-440, -480, 0});
    broken.Component({"Machine", "Claw"}, "ClawMachine.ClawController")["xMinVal"] = 3;
    const auto eb = broken.Check();
    ASSERT_EQ(eb.size(), 1u) << tq::FormatContentErrors(eb);
    EXPECT_EQ(eb[0].field, "xMinVal");
}

TEST(BoardCheck, TreasureBoardAndKnifeWheelThatCannotBeDealt) {
    Board th("TreasureHunt");
    th.Component({"Game"}, "TreasureHunt.MiniGameController")["lootboxContainers"].erase(8);
    const auto e = th.Check();
    ASSERT_EQ(e.size(), 1u) << tq::FormatContentErrors(e);
    EXPECT_EQ(e[0].field, "lootboxContainers");
    EXPECT_NE(e[0].message.find("8 board positions for 9 rewards"), std::string::npos);

    Board kh("KnifeHit");
    json piece = json::parse(kh.files["templates/KnifeHitPiece.json"]);
    piece["children"].erase(3);  // the collider
    kh.files["templates/KnifeHitPiece.json"] = piece.dump();
    const auto ek = kh.Check();
    ASSERT_EQ(ek.size(), 1u) << tq::FormatContentErrors(ek);
    EXPECT_EQ(ek[0].field, "pieceTemplate");
}

// The game refuses to load content whose board cannot work.
TEST(BoardCheck, RegisterContentRefusesABrokenBoard) {
    Board b("CoinDrop");
    b.At({"Board", "Slots", "Slot1"})["tag"] = "NoTag";
    b.files[b.name] = b.scene.dump();
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / ("minigames2_broken_board_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    for (const auto& [file, text] : b.files) {
        std::filesystem::create_directories((dir / file).parent_path());
        std::ofstream(dir / file) << text;
    }
    tq::Engine engine;
    EXPECT_EQ(tq::RegisterContent(engine, dir.string()).size(), 1u);
    std::filesystem::remove_all(dir);
    std::string error;
    EXPECT_FALSE(engine.LoadSceneNow("CoinDrop", false, error));
}

}  // namespace
