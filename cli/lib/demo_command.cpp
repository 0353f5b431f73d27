// `torquelle demo`: a whole session played by the demo itself. Every action is a scenario-script
// line (press, call, wait-until...) run through the scenario runner's commands on one game session,
// so the demo reaches the game exactly as scripts and players do: by the scene's buttons and the
// operations bound in the registry. What it reads back (texts, coins) goes through the runner's
// address resolution as well.
#include "cli/lib/demo_command.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "cli/lib/demo_internal.h"
#include "cli/lib/scenario.h"
#include "cli/lib/scenario_internal.h"
#include "engine/ui/text.h"
#include "platform/ads/ad_control.h"
#include "cli/lib/services_session.h"

namespace tq::demo {

namespace {

using scenario::Outcome;
using scenario::Runtime;

// Ends the demo from any depth. Play catches it, skips the chapters that are left, and uses its
// text as the reason in the summary's result line.
struct DemoFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One mini-game as the demo plays it: opened from the mini-games panel, its play control pressed
// until the reward popup shows (several controls are pressed in turn, as the treasure hunt's
// boxes), the reward claimed, and the game left.
struct MiniGameRecipe {
    const char* name;
    // Used as the prefix of addresses, in the `loaded` condition and as the argument of
    // OpenMiniGame, so it must be the scene's exact name.
    const char* scene;
    const char* button;  // under /Canvas/MiniGamesPanel
    // Tried in rotation, passing over those that cannot be pressed. An entry that starts with @ is
    // a full address already and gets no scene prefix.
    std::vector<const char*> play;
    // popup, claim and leave are paths inside the scene; PlayMiniGame puts the scene in front, as
    // in "KnifeHit:/Popup".
    const char* popup;
    const char* claim;
    const char* leave;
};

// Built on the first call and kept for the whole run; PlayMiniGames plays the entries in this
// order.
const std::vector<MiniGameRecipe>& MiniGames() {
    static const std::vector<MiniGameRecipe> games = {
        {"prize wheel", "LuckyWheel", "PrizeWheel", {"/Canvas/Spin"}, "/Popup", "/Popup/Claim", "/Canvas/Back"},
        {"slot machine", "SlotMachine", "SlotMachine", {"/Canvas/Pull"}, "/Popup", "/Popup/Claim", "/Canvas/Back"},
        {"treasure hunt",
         "TreasureHunt",
         "TreasureHunt",
         {"/Canvas/Board/Box1", "/Canvas/Board/Box2", "/Canvas/Board/Box3", "/Canvas/Board/Box4", "/Canvas/Board/Box5",
          "/Canvas/Board/Box6", "/Canvas/Board/Box7", "/Canvas/Board/Box8", "/Canvas/Board/Box9"},
         "/Popup",
         "/Popup/Claim",
         "/Canvas/Close"},
        {"knife hit", "KnifeHit", "KnifeHit", {"/Canvas/Throw"}, "/Popup", "/Popup/Claim", "/Canvas/Close"},
        {"coin drop", "CoinDrop", "CoinDrop", {"/Canvas/Drop"}, "/Popup", "/Popup/Claim", "/Canvas/Close"},
        // The claw's pull button, wherever the scene puts it: the claw names it.
        {"claw machine", "ClawMachine", "ClawMachine", {"@ClawMachine.ClawController.pullButton"}, "/Popup", "/Popup/Claim", "/Canvas/Close"},
    };
    return games;
}

// Indexed by mode number. Modes 0 to 2 have a level to complete, mode 3 does not and gets its own
// chapter.
const char* const kModeNames[] = {"checkpoints", "drift", "timed", "free drive"};

// What is neither int nor float is taken to be a string; std::get would throw on a further kind of
// value.
std::string StoredText(const StoredValue& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&v)) return fmt::format("{}", *f);
    return "\"" + std::get<std::string>(v) + "\"";
}

// A whole number as a panel shows it ("1,250").
bool ParseShown(const std::string& text, std::int64_t& out) {
    // Commas and spaces go first, so "1,250" parses as 1250. Other text around the number is
    // refused: "1250 coins" becomes "1250coins", where stoll stops after 4 of 9 characters.
    std::string digits;
    for (char c : text)
        if (c != ',' && c != ' ') digits += c;
    if (digits.empty()) return false;
    std::size_t used = 0;
    try {
        // stoll throws when there is no number or it does not fit; out then keeps the caller's
        // value.
        out = std::stoll(digits, &used);
    } catch (const std::exception&) {
        return false;
    }
    return used == digits.size();
}

// Plays the chapters on one session and collects the figures that the summary adds up. Steps act
// through Run, wait through WaitFor and read through Resolve, all on the same Runtime. The session
// and the output stream belong to the caller and must outlive this object.
class Demo {
public:
    Demo(GameSession& session, std::ostream& out, const DemoOptions& options)
        : session_(session), out_(out), options_(options), rt_(session, quiet_, ".") {}

    // The order of the chapters matters: Boot brings up the menu, and each later chapter starts
    // from the menu and goes back to it. Returns 0 for a good run and also for one the player
    // stopped, otherwise 1.
    int Play() {
        bool ok = true;
        try {
            Boot();
            DailyReward();
            for (int mode = 0; mode < 3; ++mode) WinnableLevel(mode);
            FreeDrive();
            LuckyWheel();
            PlayMiniGames();
        } catch (const DemoFailure& e) {
            ok = false;
            failure_ = e.what();
            // When the player has stopped the session, a step that fails afterwards is not
            // announced, and the test below ends with status 0 and no summary, whatever ok says.
            if (!StoppedByPlayer(session_)) Say(std::string("FAILED: ") + e.what());
        }
        // Has to come before the final output: it takes down the realtime view or wipes the
        // progress bar, so that what follows starts on a free line.
        EndProgress();
        if (StoppedByPlayer(session_)) {
            // The player's q or Esc: the demo ends where it was, as play does.
            out_ << "stopped by the player\n";
            out_.flush();
            return 0;
        }
        return Summary(ok) ? 0 : 1;
    }

private:
    // ---- running script lines

    void Run(const std::string& source) {
        // The whole source is parsed before its first step runs, so an unreadable second line
        // keeps the first from taking effect. The steps then run in order, and the first that
        // fails ends the demo.
        scenario::Script script;
        int line = 0;
        std::string text, error;
        if (!scenario::ParseScript("demo", source, script, line, text, error))
            throw DemoFailure("the demo's own step \"" + text + "\" does not read: " + error);
        for (const auto& s : script.steps) {
            rt_.location = "demo: " + s.text;
            Outcome o;
            // An exception inside a step is turned into a failed outcome, so it leaves through the
            // same DemoFailure as an expectation that was not met.
            try {
                o = s.step(rt_);
            } catch (const std::exception& e) {
                o = Outcome::Fail(std::string("internal error: ") + e.what());
            }
            if (!o.ok) throw DemoFailure(s.text + ": " + o.message);
        }
    }

    // A condition, written as after `expect`, read once: a wait checks it every frame.
    scenario::Step Check(const std::string& condition) {
        // The condition is parsed as a script line, so "active /Popup true" becomes "expect active
        // /Popup true", and its one step is moved out of the script, which ends with this call. An
        // unreadable condition throws; one that does not hold merely makes the step's outcome
        // fail.
        scenario::Script script;
        int line = 0;
        std::string text, error;
        if (!scenario::ParseScript("demo", "expect " + condition, script, line, text, error) || script.steps.empty())
            throw DemoFailure("the demo's own check \"" + condition + "\" does not read: " + error);
        return std::move(script.steps.front().step);
    }

    // Whether a condition holds now.
    bool Holds(const scenario::Step& check) { return check(rt_).ok; }
    // Parses the text on every call. WaitFor therefore keeps the parsed step and uses the other
    // overload in its loop.
    bool Holds(const std::string& condition) { return Holds(Check(condition)); }

    // Frames until the condition holds; false after `timeout` seconds.
    bool WaitFor(const std::string& condition, double timeout) {
        const scenario::Step check = Check(condition);
        // The deadline is in the engine's seconds: at 12.0 with a timeout of 3, the wait gives up
        // at the first test at or past 15.0. The condition is tested before the clock, so one that
        // holds already passes without a frame, even with a timeout of 0.
        const double end = session_.engine().time().realTime + timeout;
        while (!Holds(check)) {
            if (session_.engine().time().realTime >= end) return false;
            session_.Frame();
        }
        return true;
    }

    // A failed lookup and an exception, such as one from an unreadable address, both come out as
    // false. The error text is dropped, because the callers have a fallback instead.
    bool Resolve(const std::string& address, scenario::Place& place) {
        std::string error;
        try {
            return rt_.Resolve(scenario::ParseAddress(address), place, error);
        } catch (const std::exception&) {
            return false;
        }
    }

    // An address that does not resolve, an object without a Text and a text that is empty all give
    // "", so callers cannot tell them apart.
    std::string TextOf(const std::string& address) {
        scenario::Place place;
        if (!Resolve(address, place)) return "";
        SceneObject* o = place.ObjectOf();
        const Text* t = o != nullptr ? o->ComponentOn<Text>() : nullptr;
        return t != nullptr ? t->GetText() : "";
    }

    // The fallback stands in for a place that does not resolve and for a value that is no number.
    // With the default, a missing place reads like a real 0.
    std::int64_t NumberAt(const std::string& address, std::int64_t fallback = 0) {
        scenario::Place place;
        if (!Resolve(address, place)) return fallback;
        const Value v = place.Read();
        return v.IsNumber() ? v.AsInt() : fallback;
    }

    // Read from the store and not from a panel, so it can be held against the amounts the panels
    // show. A save without the key counts as 0.
    std::int64_t Coins() { return session_.store().GetInt("Coins", 0); }

    // ---- what it prints

    double Clock() { return session_.engine().time().realTime; }

    // The count goes up before the line is said, so the first chapter shows as 1/8 and the bar
    // that Say draws already includes it.
    void Chapter(const std::string& title) {
        ++chapter_;
        Say(fmt::format("== {} ({}/{})", title, chapter_, kChapters));
    }

    void Say(const std::string& text) {
        const double t = Clock();
        // At 75.5 s the line starts with "[01:15.5]". AdsSince marks the ads it names as told, so
        // it must be called just once per line; a second call would return nothing.
        const std::string line = fmt::format("[{:02d}:{:04.1f}] ", static_cast<int>(t / 60), std::fmod(t, 60.0)) + text + AdsSince();
        if (IsRealtime(session_)) {
            // The view owns the screen; the lines go under it, and all of them before the summary.
            ShowLine(session_, line);
            // Kept because the view goes away at the end; EndProgress then prints these lines to
            // the output.
            said_.push_back(line);
            session_.RunFor(0.8);  // a moment to see what the line tells
            return;
        }
        // Returns to the start of the line and erases the bar, so the text takes its place. The
        // bar is drawn again below it without a newline, ready for the next erase.
        if (options_.progress) out_ << "\r\033[K";
        out_ << line << "\n";
        if (options_.progress) {
            constexpr int kWidth = 30;
            // Integer division rounds down: at chapter 3 of 8, 30 * 3 / 8 gives 11 hashes and 19
            // dashes; chapter 8 fills all 30.
            const int filled = kWidth * chapter_ / kChapters;
            out_ << "[" << std::string(static_cast<std::size_t>(filled), '#') << std::string(static_cast<std::size_t>(kWidth - filled), '-')
                 << "] " << chapter_ << "/" << kChapters;
        }
        out_.flush();
    }

    // The full-screen ads shown since the last line, " [ad: interstitial]".
    std::string AdsSince() {
        // ShownCount is a running total, so the part above adsSeen_ is new: with 1 told and 3
        // shown, the format's name is added twice.
        const auto& control = *ServicesOf(session_).ads;
        std::string seen;
        for (int f = 0; f < ads::kFormatCount; ++f) {
            const auto format = static_cast<ads::Format>(f);
            const int n = control.ShownCount(format);
            // Banners are left out of the line endings, but the summary counts them.
            if (ads::IsBanner(format) || n == adsSeen_[static_cast<std::size_t>(f)]) continue;
            for (int i = adsSeen_[static_cast<std::size_t>(f)]; i < n; ++i) seen += std::string(seen.empty() ? "" : ", ") + ads::FormatName(format);
            adsSeen_[static_cast<std::size_t>(f)] = n;
        }
        return seen.empty() ? "" : " [ad: " + seen + "]";
    }

    void EndProgress() {
        if (IsRealtime(session_)) {
            // The view has to end before the lines are printed, since it owns the screen while it
            // is up.
            EndRealtime(session_);
            for (const auto& l : said_) out_ << l << "\n";
            return;
        }
        if (options_.progress) out_ << "\r\033[K";
    }

    // ---- the session, step by step

    void Boot() {
        Chapter("boot");
        // Taken before the boot script runs, as the starting point of Summary's check. Coins paid
        // from here on must end up in daily_, double_ or levels_, or the sums will differ.
        coinsBefore_ = Coins();
        Run("boot");
        Say("splash scene: the loading screen and the app-open ad step");
        Run("wait-until scene Menu timeout 60\nframes 2");
        Say(fmt::format("menu: {} coins", Coins()));
    }

    void DailyReward() {
        Chapter("daily reward");
        Run("wait-until active /Canvas/MainPanel true timeout 30\npress /Canvas/MainPanel/DailyReward");
        int day = -1;
        // The scene counts its days from 0 to 6, and the first with an active claim button is
        // taken. The printed day is one higher: Day0 is told as day 1.
        for (int d = 0; d < 7 && day < 0; ++d)
            if (Holds(fmt::format("active /DailyReward/Days/Day{}/Claim true", d))) day = d;
        if (day < 0) {
            Say("daily reward: nothing to claim now (next in " + TextOf("/DailyReward/Countdown") + ")");
        } else {
            // The reward is the change in the balance around the press. It is read straight
            // afterwards, so the coins must be in the store by then to count.
            const std::int64_t before = Coins();
            Run(fmt::format("press /DailyReward/Days/Day{}/Claim", day));
            daily_ = Coins() - before;
            Say(fmt::format("daily reward: day {} claimed, {} coins", day + 1, daily_));
        }
        Run("press /DailyReward/Back");
    }

    // From wherever the menu stands to its main panel.
    void ToMainPanel() {
        Run("wait-until scene Menu timeout 60");
        // Up to four rounds of waiting 3 s and then going one panel back. The wait comes first, so
        // a menu that is on its main panel already is left alone. The last step back is followed
        // by no wait, only by the check below.
        for (int i = 0; i < 4 && !WaitFor("active /Canvas/MainPanel true", 3); ++i) Run("call @UiPanelManager OpenUiPreviousPanel");
        if (!Holds("active /Canvas/MainPanel true")) throw DemoFailure("the menu's main panel does not show");
    }

    // Main panel -> modes -> the mode -> garage.
    void ToGarage(int mode) {
        ToMainPanel();
        Run("press /Canvas/MainPanel/Modes\npress /Canvas/ModePanel/Mode" + std::to_string(mode));
        Say(fmt::format("mode selection: mode {}, {}", mode, kModeNames[mode]));
        Run("wait-until active /Canvas/GaragePanel true timeout 30\nwait 0.5");
        Say(fmt::format("garage: car {} on show; go", NumberAt("@VehicleSelection.vehicleIndex")));
        // What comes next depends on the mode, so the callers wait for it: the level list in modes
        // 0 to 2, the Gameplay scene itself in mode 3.
        Run("press /Canvas/GaragePanel/Go");
    }

    // Plays one level from the menu and back again. The autopilot drives, so it is switched on
    // once the Gameplay scene is there and off before the complete panel is left.
    void WinnableLevel(int mode) {
        Chapter(fmt::format("mode {}: {}", mode, kModeNames[mode]));
        ToGarage(mode);
        Run("wait-until active /Canvas/LevelPanel true timeout 10");
        // The newest open level, so that the level pays its full reward.
        const std::int64_t open = session_.store().GetInt("Mode" + std::to_string(mode) + "UnlockLevels", 0);
        std::string button = "/Canvas/LevelPanel/Levels/List/Mask/Content/" + std::to_string(open);
        // The stored number is also the entry's name in the list: 4 means .../Content/4. When that
        // entry cannot be pressed, entry 0 is played instead.
        if (!Holds("interactable " + button + " true")) button = "/Canvas/LevelPanel/Levels/List/Mask/Content/0";
        Run("press " + button);
        Say("level list: level " + TextOf(button) + "; loading");
        Run("wait-until scene Gameplay timeout 60\nautopilot on\nframes 1");
        Say("autopilot at the wheel");
        const std::int64_t before = Coins();
        // The wait looks for the complete panel alone. Whether the level failed or merely ran out
        // of time is asked afterwards, from the failed panel.
        if (!WaitFor("active /Canvas/Complete true", 300)) {
            const bool failed = Holds("active /Canvas/Failed true");
            throw DemoFailure(failed ? "the level failed under the autopilot" : "the level was not completed in 300 s");
        }
        // Stays 0 when the panel's text holds no number that can be read.
        std::int64_t total = 0;
        // The total comes from the panel and not from the balance, so that Summary can compare
        // what was shown with what was paid.
        ParseShown(TextOf("/Canvas/Complete/Total"), total);
        levels_.push_back({mode, total});
        Say(fmt::format("complete panel: level reward {} + bonus {} = {} coins paid (coins {} -> {})",
                        TextOf("/Canvas/Complete/LevelReward"), TextOf("/Canvas/Complete/Bonus"), total, before, Coins()));
        Run("autopilot off");
        // Must run before Home is pressed, because the Double button is on the complete panel. One
        // mode is enough to show it.
        if (mode == 0) DoubleReward();
        Run("press /Canvas/Complete/Home");
        Say("home");
        Run("wait-until scene Menu timeout 60");
    }

    void DoubleReward() {
        const std::int64_t before = Coins();
        // Both rewarded formats are set up before the press, so it does not matter which of the
        // two the button brings up.
        Run("ads rewarded on-show reward\nads rewarded-interstitial on-show reward\npress /Canvas/Complete/Double");
        Say("double reward: a rewarded ad");
        // Frames run until the balance moves or 60 s have passed. The first change ends the loop
        // and is taken as the whole payment, so the reward has to arrive in one piece.
        const double end = session_.engine().time().realTime + 60;
        while (Coins() == before && session_.engine().time().realTime < end) session_.Frame();
        if (Coins() == before) throw DemoFailure("the double reward was not paid within 60 s");
        double_ = Coins() - before;
        Say(fmt::format("double reward: {} coins paid (the total shows {})", double_, TextOf("/Canvas/Complete/Total")));
    }

    void FreeDrive() {
        Chapter("mode 3: free drive");
        ToGarage(3);
        Run("wait-until scene Gameplay timeout 60\nframes 2");
        // The reference point for the distance, taken before the autopilot moves the car. If no
        // car is found, the distance is later told as 0.
        haveStart_ = CarPosition(start_);
        Run("autopilot on\nwait 20");
        Say(fmt::format("free drive: 20 s on the autopilot, {:.0f} m from the start",
                        DistanceFromStart()));
        Run("press /Canvas/HUD/Pause\nwait-until active /Canvas/Pause true timeout 15\nautopilot off\nwait 1");
        Say("pause panel; home");
        // Nothing from this chapter goes into the rewards, so coins earned during the drive would
        // make the summary's sums differ.
        Run("press /Canvas/Pause/Home\nwait-until scene Menu timeout 60");
    }

    // Returns false and leaves out untouched when the controller has no vehicle that can be
    // resolved.
    bool CarPosition(Vec3& out) {
        scenario::Place place;
        if (!Resolve("@LevelController.currentVehicle", place)) return false;
        SceneObject* car = place.ObjectOf();
        if (car == nullptr) return false;
        out = car->transform().position();
        return true;
    }

    double DistanceFromStart() {
        Vec3 p{};
        if (!haveStart_ || !CarPosition(p)) return 0;
        // Measured on the ground plane, without height: 30 m along x and 40 m along z give 50 m,
        // whatever the climb. It is the straight line, not the way driven.
        return std::hypot(p.x - start_.x, p.z - start_.z);
    }

    void LuckyWheel() {
        Chapter("lucky wheel");
        ToMainPanel();
        Run("press /Canvas/MainPanel/LuckyWheel\nframes 2");
        // The wheel's own count of coins. The gain is reported in the summary but not added to the
        // rewards paid, which are compared with the save's "Coins".
        const std::int64_t before = NumberAt("@Quilmora.FortuneWheel.Coins");
        Run("press /Canvas/LuckyWheelPanel/Spin");
        Say(fmt::format("lucky wheel: spin ({} free spins left)", session_.store().GetInt("TotalFreeSpins", 0)));
        // The spin button comes back once the spin's prize is paid; a gift box is opened first.
        Run("wait-until value @Quilmora.FortuneWheel.spinning false timeout 20\nwait 1.5");
        // Limited to ten gifts, so a box that stays active cannot hold the demo here. The wait for
        // the spin button below then decides whether the chapter goes on.
        for (int gifts = 0; gifts < 10 && Holds("active /Canvas/LuckyWheelPanel/FinishPanel/Gift true"); ++gifts) {
            Say("lucky wheel: a gift box, opened");
            Run("press /Canvas/LuckyWheelPanel/FinishPanel/Gift\nwait 2");
        }
        Run("wait-until interactable /Canvas/LuckyWheelPanel/Spin true timeout 5");
        wheelWon_ = NumberAt("@Quilmora.FortuneWheel.Coins") - before;
        Say(fmt::format("lucky wheel: {} wheel coins won ({} in all)", wheelWon_, NumberAt("@Quilmora.FortuneWheel.Coins")));
        // The finish panel may be closed by now, so the operation is called only while it still
        // shows.
        if (Holds("active /Canvas/LuckyWheelPanel/FinishPanel true")) Run("call @Quilmora.FortuneWheel ClosePanel");
        Run("press /Canvas/LuckyWheelPanel/Close");
        // Set last, so a chapter that fails halfway is summed up as "not played".
        wheelPlayed_ = true;
    }

    void PlayMiniGames() {
        Chapter("mini-games");
        ToMainPanel();
        Run("press /Canvas/MainPanel/MiniGames\nwait-until active /Canvas/MiniGamesPanel true timeout 5");
        // A result is stored when the game returns, so one that throws is missing from the
        // summary. A game whose scene does not load returns normally and is listed.
        for (const auto& g : MiniGames()) games_.push_back(PlayMiniGame(g));
        Run("press /Canvas/MiniGamesPanel/Back");
    }

    struct GameResult {
        std::string name;
        std::string state;  // "claimed", "not claimed", "not shipped"
        std::string totals;
    };

    GameResult PlayMiniGame(const MiniGameRecipe& g) {
        // The state starts at the bottom and moves up: "not shipped" until the scene is loaded,
        // "not claimed" until the claim press has gone through.
        GameResult r{g.name, "not shipped", ""};
        // With this prefix a path means the mini-game's own /Canvas and not the menu's, as in
        // "CoinDrop:/Canvas/Drop".
        const std::string scene = std::string(g.scene) + ":";
        // The save as it stands before the game opens, compared key by key once it has been left.
        const auto before = session_.store().All();
        const std::string button = std::string("/Canvas/MiniGamesPanel/") + g.button;
        // Without an active button on the panel, the game is opened by the menu's operation, with
        // the scene's name as its argument.
        if (Holds("active " + button + " true")) {
            Run("press " + button);
        } else {
            Run(std::string("call @MiniGameEntry OpenMiniGame \"") + g.scene + "\"");
        }
        Run("frames 2");
        // A scene that did not load ends the visit here, before the leave control is needed. This
        // is no failure of the demo.
        if (!Holds(std::string("loaded ") + g.scene + " true")) {
            Say(std::string(g.name) + ": not in this build's content");
            return r;
        }
        Say(std::string(g.name) + ": open");
        Run("wait 0.7");
        r.state = "not claimed";
        std::size_t next = 0;
        const double end = session_.engine().time().realTime + 90;
        const std::string popup = "active " + scene + g.popup + " true";
        while (!Holds(popup) && session_.engine().time().realTime < end) {
            bool pressed = false;
            // A round presses one control at most. next carries over between rounds, so the boxes
            // are opened in turn: after Box3 the search starts at Box4, and after Box9 at Box1
            // again. tries ends a round in which nothing can be pressed after one full turn.
            for (std::size_t tries = 0; tries < g.play.size() && !pressed; ++tries) {
                const std::string control = g.play[next][0] == '@' ? std::string(g.play[next]) : scene + g.play[next];
                next = (next + 1) % g.play.size();
                if (Holds("active " + control + " true") && Holds("interactable " + control + " true")) {
                    Run("press " + control);
                    pressed = true;
                }
            }
            // Besides looking for the popup, this wait runs the frames that move the clock.
            // Without it, a round with nothing to press would repeat at a standstill and never
            // reach the deadline.
            WaitFor(popup, pressed ? 1.0 : 0.25);
        }
        if (Holds(popup)) {
            const std::string amount = TextOf(scene + "/Popup/Amount");
            Say(std::string(g.name) + ": a reward" + (amount.empty() ? "" : " of " + amount) + "; claim");
            Run("press " + scene + g.claim + "\nwait 0.7");
            r.state = "claimed";
        } else {
            // Running out of time is told and stays "not claimed", but it does not fail the demo.
            Say(std::string(g.name) + ": no reward within 90 s");
        }
        Run("press " + scene + g.leave);
        // If the leave control has not unloaded the scene within 5 s, the menu's operation closes
        // it, so the next game can be opened from the panel.
        if (!WaitFor(std::string("loaded ") + g.scene + " false", 5)) Run("call @MiniGameEntry CloseMiniGame\nwait 1");
        // What the game changed in the save: its own totals.
        std::map<std::string, StoredValue> old(before.begin(), before.end());
        std::string totals;
        // Goes through the save as it is now: new and changed keys are listed, a key that the game
        // removed is not.
        for (const auto& [key, value] : session_.store().All()) {
            auto it = old.find(key);
            if (it != old.end() && it->second == value) continue;
            const auto* zero = std::get_if<std::int32_t>(&value);
            if (it == old.end() && zero != nullptr && *zero == 0) continue;  // a total created empty
            if (!totals.empty()) totals += ", ";
            const auto* now = std::get_if<std::int32_t>(&value);
            const auto* was = it != old.end() ? std::get_if<std::int32_t>(&it->second) : nullptr;
            // A signed difference needs an int now and an int or nothing before: 120 to 150 prints
            // +30, a new key at 5 prints +5. Other cases print the new value. The subtraction is
            // done in 64 bits, so two far-apart 32-bit values cannot overflow it.
            if (now != nullptr && (was != nullptr || it == old.end()))
                totals += fmt::format("{} {:+d}", key, static_cast<std::int64_t>(*now) - (was ? *was : 0));
            else
                totals += key + " " + StoredText(value);
        }
        r.totals = totals;
        Say(std::string(g.name) + ": left" + (totals.empty() ? "" : " (" + totals + ")"));
        return r;
    }

    // ---- the summary

    bool Summary(bool ok) {
        const std::int64_t after = Coins();
        // Adds up what the demo saw being paid: the daily reward, the double reward and, below,
        // the total each complete panel showed.
        std::int64_t paid = daily_ + double_;
        std::string modes;
        for (const auto& l : levels_) {
            paid += l.total;
            modes += (modes.empty() ? "" : ", ") + fmt::format("mode {}", l.mode);
        }
        out_ << "\nSummary\n";
        out_ << fmt::format("  {:<20}{}\n", "coins before", coinsBefore_);
        out_ << fmt::format("  {:<20}{}\n", "coins after", after);
        out_ << fmt::format("  {:<20}{}{}\n", "levels completed", levels_.size(), modes.empty() ? "" : " (" + modes + ")");
        for (const auto& l : levels_) out_ << fmt::format("  {:<20}{}\n", fmt::format("reward level mode {}", l.mode), l.total);
        out_ << fmt::format("  {:<20}{}\n", "reward double", double_);
        out_ << fmt::format("  {:<20}{}\n", "reward daily", daily_);
        out_ << fmt::format("  {:<20}{}\n", "rewards paid", paid);
        std::string ads;
        const auto& control = *ServicesOf(session_).ads;
        for (int f = 0; f < ads::kFormatCount; ++f) {
            const int n = control.ShownCount(static_cast<ads::Format>(f));
            if (n > 0) ads += (ads.empty() ? "" : ", ") + fmt::format("{} {}", ads::FormatName(static_cast<ads::Format>(f)), n);
        }
        out_ << fmt::format("  {:<20}{}\n", "ads shown", ads.empty() ? "none" : ads);
        out_ << fmt::format("  {:<20}{}\n", "lucky wheel", wheelPlayed_ ? fmt::format("spun, {:+d} wheel coins", wheelWon_) : "not played");
        for (const auto& g : games_)
            out_ << fmt::format("  mini-game {:<14}{}{}\n", g.name, g.state, g.totals.empty() ? "" : ": " + g.totals);
        // The balance must have grown by exactly the rewards: from 500 to 1150, with 100 daily,
        // 150 double and 400 for the levels, both sides are 650. Coins from another source, or
        // coins spent, make the run fail.
        const bool adds = after - coinsBefore_ == paid;
        // Written only when the steps themselves went well, so an earlier failure keeps its own
        // reason.
        if (ok && !adds) failure_ = fmt::format("the coins grew by {}, the rewards paid {}", after - coinsBefore_, paid);
        const bool good = ok && adds;
        out_ << fmt::format("  {:<20}{}\n", "result", good ? "ok" : "FAILED: " + failure_);
        out_.flush();
        return good;
    }

    // Must equal the number of Chapter calls in a full run: boot, daily reward, three levels, free
    // drive, wheel and mini-games. With more calls the dash count in Say would turn negative, and
    // huge once cast to size_t.
    static constexpr int kChapters = 8;

    struct LevelResult {
        int mode = 0;
        std::int64_t total = 0;
    };

    GameSession& session_;
    std::ostream& out_;
    DemoOptions options_;
    std::ostringstream quiet_;  // what script steps would print (`print`), unused
    // Declared after session_ and quiet_, which its constructor is given: members are built in the
    // order of their declaration.
    Runtime rt_;
    int chapter_ = 0;
    std::int64_t coinsBefore_ = 0, daily_ = 0, double_ = 0, wheelWon_ = 0;
    bool wheelPlayed_ = false;
    bool haveStart_ = false;
    Vec3 start_{};
    std::vector<LevelResult> levels_;
    std::vector<GameResult> games_;
    std::vector<std::string> said_;
    // The count already told for each format, indexed by the format's number. It starts at zero,
    // so the first line also names ads shown before it.
    std::array<int, ads::kFormatCount> adsSeen_{};
    std::string failure_;
};

}  // namespace

namespace {
// Compared with the whole log line, so it must match the game's wording to the letter; otherwise
// the first miss is printed like other errors.
constexpr std::string_view kAppOpenNotReady = "App open ad is not ready yet.";
}  // namespace

int RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& err) {
    SessionOptions so;
    so.contentDir = options.contentDir;
    so.dataDir = options.dataDir;
    // One fixed seed unless given, so that two runs of the demo tell the same story.
    so.seed = options.seed ? options.seed : std::optional<std::uint32_t>(7);
    // What the game logs as a warning or an error (a stored value it could not use, a missing
    // object) goes to standard error, so a run on a damaged save says what was ignored. The
    // realtime view owns the terminal: its lines wait until the view is gone.
    std::vector<std::string> held;  // outlives the session, whose end may still log
    const std::unique_ptr<GameSession> opened = OpenPlayerSession(so, err);
    if (!opened) return 1;
    GameSession& session = *opened;
    // At the first start the app-open ad has had no time to load: the game logs that as an error,
    // as it should, but on every run; standard error leaves that first one out.
    bool firstAppOpenMiss = true;
    session.AddLogListener([&err, &held, &firstAppOpenMiss, realtime = options.realtime](const LogLine& line) {
        if (line.level == LogLevel::Debug) return;
        if (firstAppOpenMiss && line.level == LogLevel::Error && line.text == kAppOpenNotReady) {
            firstAppOpenMiss = false;
            return;
        }
        std::string text = std::string(LogLevelName(line.level)) + ": " + line.text;
        if (realtime) {
            held.push_back(std::move(text));
        } else {
            err << text << "\n";
        }
    });
    // Switched on before the demo starts, because Say and EndProgress ask the session whether it
    // is realtime to choose where their lines go.
    if (options.realtime) EnableRealtime(session);
    Demo demo(session, out, options);
    const int status = demo.Play();
    // Play has taken the view down by now, so the held lines can go to the terminal. Outside
    // realtime the list is empty, as they were written at once.
    for (const auto& text : held) err << text << "\n";
    return status;
}

}  // namespace tq::demo
