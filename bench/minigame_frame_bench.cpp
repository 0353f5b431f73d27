// One frame of each mini-game while it is played, opened from the menu as the player opens it (the
// lucky wheel on its panel of the menu, the others loaded over the menu, so the menu's own frame
// is part of the figure). A "play" is what the player starts with one press and what runs until its
// result shows:
//   lucky_wheel    a free spin: the wheel turning on its curve, the rim lights and pegs
//   prize_wheel    a spin: the wheel easing through its turns, the pointer meeting the pieces
//   slot_machine   a pull: the three reels turning and stopping one after the other
//   treasure_hunt  three boxes opened, the opening animations, up to the popup 2 s later
//   knife_hit      a throw: the knife flying into the turning wheel, the wheel braking
//   coin_drop      a drop: the coin falling through the pins in 2D physics into a slot
//   claw_machine   a pull: the claw going down among the prizes (2D physics), gripping and rising
// Only frames of a play are timed. When a play ends, the timer stops while the result is claimed
// and the next play is started (the player's own pause), then frames are timed again.
// Counters: plays (plays measured) and frames_per_play. Target: at most 2 us a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_content.h"
#include "bench/frame_counts.h"
#include "engine/ui/selectable.h"
#include "minigames/claw_machine/claw_machine.h"
#include "minigames/lucky_wheel/lucky_wheel.h"
#include "minigames/treasure_hunt/treasure_hunt.h"

namespace {

using namespace tqbench;

// One game: reached from the menu's main panel, then played again and again.
class Play {
public:
    virtual ~Play() = default;
    // Opens the game from the main panel; false with the reason in `error`.
    virtual bool Open(tq::Engine& e, std::string& error) = 0;
    // Starts a play; false when the game takes no play now.
    virtual bool Start(tq::Engine& e) = 0;
    // Whether the play started last is still going (checked before every timed frame: no searches).
    virtual bool Playing() const = 0;
    // After a play: waits for its result, claims it, and waits until a new play can start.
    virtual bool Finish(tq::Engine& e) = 0;
};

// The games loaded over the menu from the mini-games panel: a play button, and a popup with a
// claim button when the play's result is in.
class PopupGame : public Play {
public:
    PopupGame(std::string scene, std::string menuButton, std::string playButton)
        : scene_(std::move(scene)), menuButton_(std::move(menuButton)), playPath_(scene_ + ":" + playButton) {}

    bool Open(tq::Engine& e, std::string& error) override {
        if (!Press(e, "/Canvas/MainPanel/MiniGames") || !Press(e, "/Canvas/MiniGamesPanel/" + menuButton_)) {
            error = "the mini-games panel has no button " + menuButton_;
            return false;
        }
        if (!RunUntil(e, [&] { return e.FindLoadedScene(scene_) != nullptr; }, 5)) {
            error = scene_ + " did not load";
            return false;
        }
        e.RunFor(1, kFrame);  // the opening count-up is over
        play_ = Find<tq::Button>(e, playPath_);
        claim_ = Find<tq::Button>(e, scene_ + ":/Popup/Claim");
        popup_ = e.FindPath(scene_ + ":/Popup");
        if (!play_ || !claim_ || !popup_) {
            error = scene_ + " has no play button, popup or claim button where expected";
            return false;
        }
        return RunUntil(e, [&] { return play_->CanPress(); }, 5);
    }
    bool Start(tq::Engine&) override { return play_ && play_->Press(); }
    // The play button stays off until the result is in (a losing pull of the slot machine shows
    // no popup: the button comes back on).
    bool Playing() const override { return PopupHidden() && play_ && !play_->CanPress(); }
    bool Finish(tq::Engine& e) override {
        if (!RunUntil(e, [&] { return !PopupHidden() || (play_ && play_->CanPress()); }, 30)) return false;
        if (!PopupHidden() && !claim_->Press()) return false;
        e.RunFrames(2, kFrame);  // a new knife, coin or board comes with the next frame
        return RunUntil(e, [&] { return play_ && play_->CanPress(); }, 10);
    }

protected:
    bool PopupHidden() const { return popup_ && !popup_->activeInTree(); }

    std::string scene_, menuButton_, playPath_;
    tq::Ref<tq::Button> play_, claim_;
    tq::Ref<tq::SceneObject> popup_;
};

// The coin drop: the coin slides along the top for a different time before each drop, so the
// coins fall along different paths.
class CoinDropGame : public PopupGame {
public:
    CoinDropGame() : PopupGame("CoinDrop", "CoinDrop", "/Canvas/Drop") {}
    bool Start(tq::Engine& e) override {
        e.RunFrames(slide_, kFrame);
        slide_ = (slide_ + 17) % 61;
        return PopupGame::Start(e);
    }

private:
    int slide_ = 0;
};

// The claw machine: a play is the claw's pull, down and back up; the second before the popup,
// with the claw at rest, is not part of it.
class ClawGame : public PopupGame {
public:
    ClawGame() : PopupGame("ClawMachine", "ClawMachine", "/Canvas/Pull") {}
    bool Open(tq::Engine& e, std::string& error) override {
        if (!PopupGame::Open(e, error)) return false;
        claw_ = e.FindComponent<ClawMachine::ClawController>(true);
        if (!claw_) error = "the claw machine has no claw";
        return static_cast<bool>(claw_);
    }
    bool Playing() const override { return claw_ && claw_->isPull; }

private:
    tq::Ref<ClawMachine::ClawController> claw_;
};

// The treasure hunt: a play is three keys used on three boxes, up to the popup with their sum.
class TreasureHuntGame : public PopupGame {
public:
    TreasureHuntGame() : PopupGame("TreasureHunt", "TreasureHunt", "/Canvas/Board/Box1") {}
    bool Open(tq::Engine& e, std::string& error) override {
        if (!PopupGame::Open(e, error)) return false;
        game_ = TreasureHunt::MiniGameController::ins();
        if (!game_) error = "the treasure hunt has no controller";
        return static_cast<bool>(game_);
    }
    bool Playing() const override { return PopupHidden(); }
    bool Start(tq::Engine& e) override {
        while (game_->keyCount < 3)
            if (!Press(e, scene_ + ":/Canvas/AddKey")) return false;
        for (int i = 0; i < 3; ++i) {
            if (!Press(e, scene_ + ":/Canvas/Board/Box" + std::to_string(1 + next_))) return false;
            next_ = (next_ + 1) % 9;
        }
        return true;
    }

private:
    tq::Ref<TreasureHunt::MiniGameController> game_;
    int next_ = 0;
};

// The lucky wheel, on its own panel of the menu: a play is one free spin, up to the wheel's stop.
class LuckyWheelGame : public Play {
public:
    bool Open(tq::Engine& e, std::string& error) override {
        if (!Press(e, "/Canvas/MainPanel/LuckyWheel")) {
            error = "the main panel has no lucky wheel button";
            return false;
        }
        e.RunFrames(2, kFrame);
        wheel_ = e.FindComponent<Quilmora::FortuneWheel>(false);
        spin_ = Find<tq::Button>(e, "/Canvas/LuckyWheelPanel/Spin");
        if (!wheel_ || !spin_) {
            error = "the lucky wheel panel has no wheel or spin button";
            return false;
        }
        return true;
    }
    bool Start(tq::Engine&) override {
        // Free spins never run out: a spin without one would be a rewarded ad.
        if (Quilmora::FortuneWheel::FreeSpins() < 2) Quilmora::FortuneWheel::SetFreeSpins(100);
        return spin_->Press() && wheel_->spinning;
    }
    bool Playing() const override { return wheel_ && wheel_->spinning; }
    bool Finish(tq::Engine& e) override {
        e.RunFor(1.5, kFrame);  // the result panel opens a second after the stop
        // A gift box pays its own draw before the wheel spins again (the draw may be a gift too).
        for (int gifts = 0; gifts < 10 && wheel_->OpenGiftBtn && wheel_->OpenGiftBtn->activeInTree(); ++gifts) {
            wheel_->WatchVideoToOpenReward();
            e.RunFor(2, kFrame);
        }
        if (wheel_->FinishPanel && wheel_->FinishPanel->activeInTree()) wheel_->ClosePanel();
        return RunUntil(e, [&] { return spin_->CanPress(); }, 10);
    }

private:
    tq::Ref<Quilmora::FortuneWheel> wheel_;
    tq::Ref<tq::Button> spin_;
};

void BM_MiniGameFrame(benchmark::State& state, const char* name, std::unique_ptr<Play> (*make)()) {
    ShippedGame game;
    // Purses deep enough for every play of the run.
    game.session.store().SetInt("totalGold", 100000000);
    game.session.store().SetInt("totalCoin", 100000000);
    if (!game.BootToMainPanel(state)) return;
    tq::Engine& engine = game.engine();
    std::unique_ptr<Play> play = make();
    std::string error;
    if (!play->Open(engine, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (!play->Start(engine)) {
        state.SkipWithError("the first play did not start");
        return;
    }
    long long plays = 1;
    FrameCounts counts(state, std::string("BM_MiniGameFrame/") + name);
    for (auto _ : state) {
        if (!play->Playing()) {
            state.PauseTiming();
            counts.Pause();
            const bool next = play->Finish(engine) && play->Start(engine);
            counts.Resume();
            state.ResumeTiming();
            if (!next) {
                state.SkipWithError("a play did not end with its result, or the next one did not start");
                break;
            }
            ++plays;
        }
        engine.Frame(kFrame);
    }
    state.counters["plays"] = static_cast<double>(plays);
    state.counters["frames_per_play"] = static_cast<double>(state.iterations()) / static_cast<double>(plays);
    TargetTime(state, "<=", 2, "us");
}

template <typename T>
std::unique_ptr<Play> Make() {
    return std::make_unique<T>();
}
template <const char* Scene, const char* Button, const char* PlayButton>
std::unique_ptr<Play> MakePopup() {
    return std::make_unique<PopupGame>(Scene, Button, PlayButton);
}

constexpr char kPrizeWheel[] = "LuckyWheel", kPrizeWheelButton[] = "PrizeWheel", kSpin[] = "/Canvas/Spin";
constexpr char kSlots[] = "SlotMachine", kPull[] = "/Canvas/Pull";
constexpr char kKnifeHit[] = "KnifeHit", kThrow[] = "/Canvas/Throw";

const bool registered = [] {
    const struct {
        const char* name;
        std::unique_ptr<Play> (*make)();
    } games[] = {
        {"lucky_wheel", &Make<LuckyWheelGame>},
        {"prize_wheel", &MakePopup<kPrizeWheel, kPrizeWheelButton, kSpin>},
        {"slot_machine", &MakePopup<kSlots, kSlots, kPull>},
        {"treasure_hunt", &Make<TreasureHuntGame>},
        {"knife_hit", &MakePopup<kKnifeHit, kKnifeHit, kThrow>},
        {"coin_drop", &Make<CoinDropGame>},
        {"claw_machine", &Make<ClawGame>},
    };
    for (const auto& g : games)
        benchmark::RegisterBenchmark((std::string("BM_MiniGameFrame/") + g.name).c_str(), BM_MiniGameFrame, g.name, g.make);
    return true;
}();

}  // namespace
