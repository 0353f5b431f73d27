// The terminal view without a terminal: the layout of the fixture scenes (tests/fixtures/play) as
// text, and what the keys do on what the player sees. TQ_UPDATE_FIXTURES=1 rewrites the layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/lib/game_session.h"
#include "cli/lib/play_ads.h"
#include "cli/lib/play_input.h"
#include "cli/lib/play_view.h"
#include "cli/lib/scenario_probe.h"
#include "engine/kv_store.h"
#include "engine/save_transaction.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "platform/ads/ad_network.h"
#include "gameplay/car_controller.h"
#include "gameplay/game_play_manager.h"

namespace {

using namespace tq;
using namespace tq::play;

const std::string kFixtures = std::string(TQ_SOURCE_DIR) + "/tests/fixtures/play";

SessionOptions FixtureOptions() {
    SessionOptions o;
    o.contentDir = kFixtures;
    o.seed = 1;
    return o;
}

// A session on the fixture content at the named scene, after its first frames.
struct Fixture {
    explicit Fixture(const std::string& scene) : session(FixtureOptions(), nullptr) {
        std::string error;
        EXPECT_TRUE(session.Boot(error)) << error;
        if (scene != "Panels") {
            EXPECT_TRUE(session.engine().LoadSceneNow(scene, false, error)) << error;
        }
        session.RunFrames(2);
    }
    View Look(int width = 80, int height = 24) {
        ViewState& s = controller.state();
        s.width = width;
        s.height = height;
        s.fps = 60;
        View v = BuildView(session.engine(), s);
        controller.Saw(v);
        return v;
    }
    void Key(int key, const View& v, double now = 0) { controller.Key(key, v, session.engine(), now); }
    Engine& engine() { return session.engine(); }

    GameSession session;
    PlayController controller;
};

const Control* Find(const View& v, const std::string& label) {
    for (const Control& c : v.controls)
        if (c.label == label) return &c;
    return nullptr;
}

bool Logged(Engine& e, const std::string& text) {
    for (const LogLine& l : e.log().Lines())
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PlayView, LayoutsMatchTheFixtures) {
    struct Case {
        const char* scene;
        int width, height;
        const char* file;
    };
    const Case cases[] = {
        {"Panels", 80, 24, "panels_80x24.txt"},
        {"Panels", 120, 40, "panels_120x40.txt"},
        {"Track", 80, 24, "track_80x24.txt"},
        {"Track", 120, 40, "track_120x40.txt"},
        {"Board", 80, 24, "board_80x24.txt"},
    };
    for (const Case& c : cases) {
        Fixture f(c.scene);
        const std::string text = f.Look(c.width, c.height).grid.Text();
        const std::string path = kFixtures + "/" + c.file;
        if (std::getenv("TQ_UPDATE_FIXTURES") != nullptr) {
            std::ofstream(path) << text;
            continue;
        }
        EXPECT_EQ(text, ReadFile(path)) << c.file << " differs (TQ_UPDATE_FIXTURES=1 rewrites it)";
    }
}

TEST(PlayView, KeysWorkOnWhatThePlayerSees) {
    Fixture f("Panels");
    auto* probe = f.engine().FindComponent<ScenarioProbe>();
    ASSERT_NE(probe, nullptr);
    View v = f.Look();

    // The prompt on top takes the first hotkeys and the focus.
    const Control* yes = Find(v, "Yes");
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->hotkey, '1');
    EXPECT_EQ(Find(v, "Close")->hotkey, '2');
    EXPECT_EQ(v.Focused(), yes);
    EXPECT_TRUE(v.grid.at(yes->rect.col + 4, yes->rect.row).attr & kReverse);
    // A button that cannot be pressed is dimmed and has no key; nothing hidden under the prompt's
    // box has one either, nor can a key reach it.
    const Control* locked = Find(v, "Locked Door");
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->hotkey, 0);
    EXPECT_TRUE(v.grid.at(locked->rect.col + 4, locked->rect.row).attr & kDim);
    int hidden = 0;
    for (const Control& c : v.controls) {
        if (c.visible) continue;
        ++hidden;
        EXPECT_EQ(c.hotkey, 0) << c.label;
    }
    EXPECT_GT(hidden, 0);

    // Enter presses the focus; Esc presses the top canvas's Close, and the focus moves down.
    f.Key(kKeyEnter, v);
    EXPECT_TRUE(Logged(f.engine(), "yes"));
    f.Key(kKeyEscape, v);
    v = f.Look();
    EXPECT_EQ(Find(v, "Yes"), nullptr);
    ASSERT_NE(v.Focused(), nullptr);
    EXPECT_EQ(v.Focused()->label, "Start");

    // A hotkey presses its button; a button that cannot be pressed cannot take the focus either.
    f.Key(Find(v, "Start")->hotkey, v);
    EXPECT_EQ(probe->Count(), 1);
    v = f.Look();
    EXPECT_NE(v.grid.Text().find("\n 1\n"), std::string::npos) << v.grid.Text();
    f.controller.state().focus = Find(v, "Locked Door")->target;
    EXPECT_NE(f.Look().Focused()->label, "Locked Door");

    // A slider's key focuses it; left and right step it (a whole-number slider by one).
    v = f.Look();
    f.Key(Find(v, "Volume")->hotkey, v);
    v = f.Look();
    EXPECT_EQ(v.Focused()->label, "Volume");
    f.Key(kKeyRight, v);
    EXPECT_EQ(probe->amount, 5);
    f.Key(kKeyLeft, v);
    f.Key(kKeyLeft, v);
    EXPECT_EQ(probe->amount, 3);

    // Arrows move between controls on screen; Tab goes round all of them and back.
    f.Key(kKeyUp, v);
    v = f.Look();
    ASSERT_NE(v.Focused(), nullptr);
    EXPECT_LT(v.Focused()->rect.row, Find(v, "Volume")->rect.row);
    const Control* first = v.Focused();
    const std::string firstLabel = first->label;
    int usable = 0;
    for (const Control& c : v.controls) usable += c.visible && c.interactable;
    for (int i = 0; i < usable; ++i) {
        f.Key(kKeyTab, v);
        v = f.Look();
    }
    EXPECT_EQ(v.Focused()->label, firstLabel);

    // Help on '?', closed by any key; q quits.
    f.Key('?', v);
    v = f.Look();
    EXPECT_NE(v.grid.Text().find("+- Keys "), std::string::npos);
    f.Key('x', v);
    EXPECT_FALSE(f.controller.state().help);
    EXPECT_FALSE(f.controller.quit());
    f.Key('q', v);
    EXPECT_TRUE(f.controller.quit());

    // Below 80x24 the view says so and offers nothing to press.
    const View small = f.Look(79, 24);
    EXPECT_TRUE(small.tooSmall);
    EXPECT_TRUE(small.controls.empty());
    EXPECT_NE(small.grid.Text().find("(this one is 79x24)"), std::string::npos);
}

SceneObject* ObjectAt(Engine& e, const std::string& path) {
    SceneObject* o = e.FindPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
}

// A panel whose backdrop takes the touches takes the keys: what is under it stays in sight, dimmed,
// without keys, and neither a key nor Esc reaches it. A key press is a tap where a finger reaches
// the button.
TEST(PlayView, APanelOverOthersTakesTheKeysAndEscIsItsOwnWayBackOnly) {
    Fixture f("Panels");
    auto* probe = f.engine().FindComponent<ScenarioProbe>();
    ASSERT_NE(probe, nullptr);
    View v = f.Look();
    const Control* start = Find(v, "Start");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->visible) << "drawn clear of the prompt's box";
    EXPECT_FALSE(start->reached);
    EXPECT_EQ(start->hotkey, 0);
    EXPECT_TRUE(v.grid.at(start->rect.col + 4, start->rect.row).attr & kDim);
    EXPECT_TRUE(v.grid.at(1, 1).attr & kDim) << "the covered panel's title";
    for (const Control& c : v.controls) {
        if (c.layer == start->layer) {
            EXPECT_EQ(c.hotkey, 0) << c.label;
        }
    }
    // The keys the panel's buttons have once the prompt is gone do nothing under it.
    for (const char key : std::string("3456789"))
        f.Key(key, v);
    EXPECT_EQ(probe->Count(), 0);
    EXPECT_TRUE(IsPanelShown(ObjectAt(f.engine(), "/Canvas/Prompt")->ComponentOn<Canvas>()));

    // The prompt's Close taken away, Esc has nothing to press: never the Back under it.
    ObjectAt(f.engine(), "/Canvas/Prompt/Close")->SetActiveFlag(false);
    v = f.Look();
    f.Key(kKeyEscape, v);
    EXPECT_FALSE(Logged(f.engine(), "main back"));
    ObjectAt(f.engine(), "/Canvas/Prompt/Close")->SetActiveFlag(true);
    v = f.Look();
    f.Key(kKeyEscape, v);
    v = f.Look();
    EXPECT_EQ(Find(v, "Yes"), nullptr);
    EXPECT_FALSE(Logged(f.engine(), "main back"));
    // Now the panel's own Back is Esc's; its Start a key and a tap.
    f.Key(kKeyEscape, v);
    EXPECT_TRUE(Logged(f.engine(), "main back"));
    const Control* reached = Find(v, "Start");
    ASSERT_TRUE(reached->reached);
    f.Key(reached->hotkey, v);
    EXPECT_EQ(probe->Count(), 1);
}

// A button's key is its place among its panel's controls in scene order: the same while others come
// and go, when the panel is covered and shown again, and on the next page when keys run out.
TEST(PlayView, KeysStayWithTheirButtons) {
    Fixture f("Panels");
    Engine& e = f.engine();
    ObjectAt(e, "/Canvas/Prompt")->ComponentOn<Canvas>()->SetEnabled(false);
    View v = f.Look();
    auto keys = [](const View& view) {
        std::map<const Component*, char> out;
        for (const Control& c : view.controls)
            if (c.hotkey != 0) out[c.target.get()] = c.hotkey;
        return out;
    };
    const auto before = keys(v);
    EXPECT_EQ(Find(v, "Start")->hotkey, '1');
    const char help = Find(v, "Help")->hotkey;
    EXPECT_EQ(help, '4') << "Locked Door keeps its place without a key";

    // A button before it hidden: Help keeps its key; shown again, the button has its own back.
    ObjectAt(e, "/Canvas/Main/Buy")->SetActiveFlag(false);
    v = f.Look();
    EXPECT_EQ(Find(v, "Help")->hotkey, help);
    ObjectAt(e, "/Canvas/Main/Buy")->SetActiveFlag(true);
    EXPECT_EQ(keys(f.Look()), before);
    // Covered by the prompt and uncovered.
    ObjectAt(e, "/Canvas/Prompt")->ComponentOn<Canvas>()->SetEnabled(true);
    EXPECT_EQ(Find(f.Look(), "Help")->hotkey, 0);
    ObjectAt(e, "/Canvas/Prompt")->ComponentOn<Canvas>()->SetEnabled(false);
    EXPECT_EQ(keys(f.Look()), before);

    // More buttons than keys: PgDn and PgUp turn the pages.
    SceneObject* many = e.CreateObject("Many");
    many->CreateComponent<Canvas>()->drawOrder = 50;
    many->CreateComponent<Image>()->sprite = "backdrop";
    for (int i = 0; i < 60; ++i) {
        SceneObject* b = e.CreateObject("B" + std::to_string(i), &many->transform());
        auto* r = b->CreateComponent<LayoutRect>();
        r->size = {20, 20};
        r->anchorOffset = {static_cast<float>(-900 + 30 * i), 0};
        b->CreateComponent<Text>()->SetText("B" + std::to_string(i));
        b->CreateComponent<Button>();
    }
    v = f.Look(120, 40);
    EXPECT_EQ(v.keyPages, 2);
    EXPECT_EQ(Find(v, "B0")->hotkey, '1');
    EXPECT_EQ(Find(v, "B55")->hotkey, 0);
    EXPECT_NE(v.grid.Text().find("keys 1/2 PgUp PgDn"), std::string::npos);
    f.Key(kKeyPageDown, v);
    v = f.Look(120, 40);
    EXPECT_EQ(Find(v, "B0")->hotkey, 0);
    EXPECT_EQ(Find(v, "B48")->hotkey, '1');
    EXPECT_EQ(Find(v, "B53")->hotkey, '6');
    f.Key(kKeyPageDown, v);
    f.Key(kKeyPageUp, f.Look(120, 40));
    EXPECT_EQ(Find(f.Look(120, 40), "B0")->hotkey, '1');
}

// Pictures are said by their sprite's word and numbers by what they count: an icon with its amount,
// a table's row on one line, a label with its amount, a number by its object's name, the level's
// reward sum by the game's own texts for it; frames and backdrops are left out.
TEST(PlayView, NumbersAndPicturesHaveWords) {
    Fixture f("Board");
    Engine& e = f.engine();
    auto text = [&](const std::string& name, Transform* parent, const std::string& value) {
        Text* t = e.CreateObject(name, parent)->CreateComponent<Text>();
        t->SetText(value);
        return t;
    };
    auto picture = [&](const std::string& name, Transform* parent, const std::string& sprite) {
        Image* im = e.CreateObject(name, parent)->CreateComponent<Image>();
        im->sprite = sprite;
        return im;
    };
    SceneObject* prize = e.CreateObject("Prize");
    prize->CreateComponent<Canvas>()->drawOrder = 0;
    Transform* root = &prize->transform();
    picture("Frame", root, "panel");
    picture("Icon", root, "icon_gold");
    text("Amount", root, "50");
    SceneObject* row = e.CreateObject("Row0", root);
    SceneObject* symbols = e.CreateObject("Symbols", &row->transform());
    for (const char* n : {"A", "B", "C"}) picture(n, &symbols->transform(), "slot_cherry");
    text("Value", &row->transform(), "=10");
    picture("Currency", &row->transform(), "icon_coin");
    SceneObject* coins = e.CreateObject("Coin", root);
    text("Label", &coins->transform(), "Coins");
    text("Amount", &coins->transform(), "10,300");
    text("Keys", root, "3");
    picture("Fuel", root, "bar")->fillFraction = 0.3f;
    Text* reward = text("LevelReward", root, "100");
    Text* bonus = text("Bonus", root, "35");
    Text* total = text("Total", root, "135");
    auto* game = e.CreateObject("GameManager")->CreateComponent<GamePlayManager>();
    game->lvlWinReward = reward;
    game->timeReward = bonus;
    game->totalRewardText = total;

    const std::string screen = f.Look().grid.Text();
    for (const char* line : {"| gold 50 ", "| cherry cherry cherry =10 coin |", "| Coins 10,300 ", "| keys 3 ", "| [###-------] ",
                             "| reward 100 + bonus 35 = 135 "})
        EXPECT_NE(screen.find(line), std::string::npos) << line << " in\n" << screen;
    for (const char* gone : {"#########]", "panel", "| 35 ", "| 135 "})
        EXPECT_EQ(screen.find(gone), std::string::npos) << gone << " in\n" << screen;
}

// A canvas over the game with nothing to press: a table to read that lets touches through stands at
// the right edge and leaves the game's buttons in reach; one whose backdrop takes them covers them.
TEST(PlayView, ATableToReadStandsBesideTheGameUnlessItTakesTheTouches) {
    for (const bool catches : {false, true}) {
        SCOPED_TRACE(catches ? "a backdrop that takes touches" : "a backdrop that lets them through");
        Fixture f("Board");
        Engine& e = f.engine();
        SceneObject* game = e.CreateObject("Machine");
        game->CreateComponent<Canvas>();
        SceneObject* pull = e.CreateObject("Pull", &game->transform());
        pull->CreateComponent<LayoutRect>()->size = {200, 60};
        pull->CreateComponent<Text>()->SetText("Pull");
        pull->CreateComponent<Button>();
        SceneObject* table = e.CreateObject("PayTable");
        table->CreateComponent<Canvas>()->drawOrder = 5;
        Image* backdrop = table->CreateComponent<Image>();
        backdrop->sprite = "backdrop";
        backdrop->catchesTouches = catches;
        e.CreateObject("Title", &table->transform())->CreateComponent<Text>()->SetText("Pay table");

        const View v = f.Look();
        const Control* button = Find(v, "Pull");
        ASSERT_NE(button, nullptr) << v.grid.Text();
        EXPECT_EQ(button->reached, !catches);
        EXPECT_EQ(button->hotkey != 0, !catches) << v.grid.Text();
        std::vector<std::string> rows;
        std::stringstream lines(v.grid.Text());
        for (std::string line; std::getline(lines, line);) rows.push_back(line);
        bool atRightEdge = false;
        for (const std::string& row : rows)
            atRightEdge = atRightEdge || (row.find("| Pay table") != std::string::npos && row.size() == 80 && row.back() == '|');
        EXPECT_EQ(atRightEdge, !catches) << v.grid.Text();
    }
}

// A canvas without a size fills the screen. A strip shown with it (the menu's top bar over the
// lucky wheel) stays a strip written under it, and leaves its buttons in reach.
TEST(PlayView, AStripOverACanvasWithoutASizeLeavesItsButtonsInReach) {
    Fixture f("Board");
    Engine& e = f.engine();
    SceneObject* wheel = e.CreateObject("Wheel");
    wheel->CreateComponent<Canvas>();
    SceneObject* spin = e.CreateObject("Spin", &wheel->transform());
    spin->CreateComponent<Text>()->SetText("Spin");
    spin->CreateComponent<Button>();
    SceneObject* bar = e.CreateObject("TopBar");
    bar->CreateComponent<Canvas>()->drawOrder = 4;
    bar->CreateComponent<LayoutRect>()->size = {1280, 60};
    e.CreateObject("Coins", &bar->transform())->CreateComponent<Text>()->SetText("Coins 200");

    const View v = f.Look();
    const Control* button = Find(v, "Spin");
    ASSERT_NE(button, nullptr) << v.grid.Text();
    EXPECT_TRUE(button->visible);
    EXPECT_NE(button->hotkey, 0) << v.grid.Text();
    EXPECT_FALSE(v.grid.at(button->rect.col + 4, button->rect.row).attr & kDim);
    const std::string text = v.grid.Text();
    EXPECT_EQ(text.find("+- Top Bar"), std::string::npos) << text;
    EXPECT_NE(text.find("\n Coins 200\n"), std::string::npos) << text;
}

TEST(PlayView, DrivingKeysHoldTheCarsInputsForAMoment) {
    Fixture f("Track");
    CarController* car = DrivenCar(f.engine());
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(Driving(f.engine()));
    const View v = f.Look();
    const double t = 10;
    const double first = PlayController::kFirstHold, repeat = PlayController::kRepeatHold;

    // A first press holds past the keyboard's repeat delay; each repeat holds a short while.
    f.Key(kKeyUp, v, t);
    f.controller.Drive(f.engine(), t + first - 0.01);
    EXPECT_EQ(car->throttle, 1);
    f.Key('w', v, t + 0.3);
    f.controller.Drive(f.engine(), t + 0.3 + repeat - 0.01);
    EXPECT_EQ(car->throttle, 1);
    f.controller.Drive(f.engine(), t + 0.3 + repeat + 0.01);
    EXPECT_EQ(car->throttle, 0);

    // The opposite key lets go at once; steer and handbrake.
    f.Key(kKeyUp, v, t + 1);
    f.Key('S', v, t + 1.1);
    f.Key('a', v, t + 1.1);
    f.Key(' ', v, t + 1.1);
    f.controller.Drive(f.engine(), t + 1.2);
    EXPECT_EQ(car->throttle, -1);
    EXPECT_EQ(car->steer, -1);
    EXPECT_TRUE(car->handbrake);
    f.Key(kKeyRight, v, t + 1.3);
    f.controller.Drive(f.engine(), t + 1.4);
    EXPECT_EQ(car->steer, 1);

    // With game time stopped the car lets go, and the arrows no longer drive.
    f.engine().time().gameTimeScale = 0;
    EXPECT_FALSE(Driving(f.engine()));
    f.controller.Drive(f.engine(), t + 1.5);
    EXPECT_EQ(car->throttle, 0);
    EXPECT_EQ(car->steer, 0);
    EXPECT_FALSE(car->handbrake);
    f.Key(kKeyUp, v, t + 2);
    f.controller.Drive(f.engine(), t + 2.1);
    EXPECT_EQ(car->throttle, 0);

    // The status line shows the car's speed.
    EXPECT_NE(f.Look().grid.Text().find("| 0 km/h"), std::string::npos);
}

TEST(PlayView, AdsShowOverTheGameAndAKeyClosesAFullScreenAd) {
    Fixture f("Panels");
    Engine& e = f.engine();
    EXPECT_FALSE(AdsOf(GameViewModel(e)).screen.has_value());
    ads::AdNetwork& net = ads::AdNetwork::Of(e);
    net.OpenScreen(ads::Format::Rewarded, "rewarded ad (unit-7)", ads::ShowOutcome::Reward, {});
    ASSERT_TRUE(AdsOf(GameViewModel(e)).screen.has_value());
    f.session.RunFor(2);
    AdsOnScreen shown = AdsOf(GameViewModel(e));
    ASSERT_TRUE(shown.screen.has_value());
    EXPECT_EQ(shown.screen->kind, "rewarded");
    EXPECT_EQ(shown.screen->label, "rewarded ad (unit-7)");
    EXPECT_TRUE(shown.screen->rewarded);
    EXPECT_NEAR(shown.screen->secondsLeft, net.control().Display() - 2, 0.1);

    // The ad covers everything: no control can be reached, and only Esc or x does anything.
    View v = f.Look();
    EXPECT_TRUE(v.adScreen);
    for (const Control& c : v.controls) {
        EXPECT_FALSE(c.visible) << c.label;
        EXPECT_EQ(c.hotkey, 0) << c.label;
    }
    const std::string text = v.grid.Text();
    EXPECT_NE(text.find("closes in 3 s"), std::string::npos) << text;
    EXPECT_NE(text.find("closing early forfeits the reward"), std::string::npos);
    f.Key('1', v);
    f.Key(kKeyEnter, v);
    EXPECT_FALSE(Logged(e, "yes"));
    EXPECT_TRUE(net.ScreenUp());
    f.Key(kKeyEscape, v);
    EXPECT_FALSE(net.ScreenUp());
    EXPECT_FALSE(e.IsPaused());
    EXPECT_FALSE(AdsOf(GameViewModel(e)).screen.has_value());
    EXPECT_FALSE(f.Look().adScreen);

    // A banner is a small box at its corner; the canvases written over the world keep clear of it.
    auto banner = std::make_shared<ads::BannerView>("unit/l", ads::AdSize::Banner(), ads::AdPosition::TopLeft);
    banner->LoadAd({});
    f.session.RunFor(1);
    ASSERT_TRUE(net.BannerVisible(ads::Format::BannerLeft));
    std::vector<std::string> rows;
    std::stringstream lines(f.Look().grid.Text());
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[1], "+----------------------+");
    EXPECT_EQ(rows[2], "|   AD  banner-left    |");
    EXPECT_EQ(rows[3], "+----------------------+");
    EXPECT_EQ(rows[4], " Main Menu");
}

}  // namespace

namespace {

// A write to the save that fails reaches the player at once: the session counts it and tells its
// listener, and the view keeps "could not save: REASON" on the bottom line from then on.
TEST(PlayView, AFailedWriteIsToldOnTheBottomLine) {
    auto store = std::make_shared<MemoryStore>();
    PlayController controller;
    std::string problem;  // outlives the session, which tells it of the flush that fails as it quits
    GameSession session(FixtureOptions(), store);
    session.AddWriteFailureListener([&problem](const WriteStatus& s) { problem = "could not save: " + s.reason(); });
    std::string error;
    ASSERT_TRUE(session.Boot(error)) << error;
    session.RunFrames(2);
    EXPECT_EQ(session.failedWrites(), 0);
    store->FailWrites("no space left on device");
    {
        const SaveTransaction tx(session.store());  // a transaction's failure is told at its commit
        session.engine().saves().SetInt("Coins", 5);
        session.engine().saves().SetInt("Golds", 5);
    }
    session.engine().saves().Save();
    EXPECT_EQ(session.failedWrites(), 2);
    EXPECT_EQ(session.lastWriteFailure(), "no space left on device");
    ViewState& state = controller.state();
    state.saveProblem = problem;
    state.width = 80;
    state.height = 24;
    const std::string text = BuildView(session.engine(), state).grid.Text();
    const std::string line = " could not save: no space left on device";
    const std::size_t at = text.rfind(line);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'), 23) << "not on the bottom line:\n" << text;
}

}  // namespace
