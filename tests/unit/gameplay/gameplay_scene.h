/*
 * Builds a whole playable scene through the engine: the constructor creates the objects, wires
 * them to each other and leaves the game manager switched off. Play then switches the manager on,
 * and from there the running level is reached through the static LevelController slot, not through
 * the pointers kept here. DriveTo and PassGate place the car and run frames, so the effects of a
 * touch have happened by the time they return. The managers' static slots outlive a scene, so a
 * test that is done with one calls ResetSlots.
 */
#pragma once
// A small gameplay scene built in code for the gameplay tests: the data store, the sound manager,
// the HUD and result panels, four mode groups with their level controllers and levels (a course with
// three gates each), three car templates, fail zones, the clock and the drift scorer.
#include <memory>
#include <string>
#include <vector>

#include "app/data_manager.h"
#include "app/gameplay_sound_manager.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/physics3d.h"
#include "engine/render.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "gameplay/check_point_manager.h"
#include "gameplay/count_down_timer.h"
#include "gameplay/fail_trigger.h"
#include "gameplay/game_fail.h"
#include "gameplay/game_play_manager.h"
#include "gameplay/level_controller.h"
#include "gameplay/score_manager.h"
#include "engine/post_effect.h"
#include "gameplay/car_controller.h"

namespace gameplay_test {

// Empties the six static slots. They belong to no engine, so a slot left filled would still point
// at the old scene's component when the next test builds its own.
inline void ResetSlots() {
    DataManager::instance.Reset();
    GamePlaySoundManager::instance.Reset();
    GamePlayManager::Instance.Reset();
    LevelController::Instance.Reset();
    CountDownTimer::Instance.Reset();
    ScoreManager::instance.Reset();
}

struct GameplayScene {
    // The gates stand 20 apart along +z, in the order in which the car passes them.
    static constexpr float kGateZ[3] = {20, 40, 60};
    // Both zones lie far to the side of the gates at x = 0, so driving the course touches neither
    // of them.
    static constexpr float kFailZoneX = 100, kOnceZoneX = -100;

    // Held by reference, so the engine has to outlive the scene. The raw pointers below are to
    // objects made through it, and nothing here destroys them.
    tq::Engine& e;
    DataManager* data = nullptr;
    GamePlaySoundManager* sound = nullptr;
    tq::SoundSource* sfx = nullptr;
    GamePlayManager* flow = nullptr;
    std::vector<tq::Canvas*> panels;  // HUD, complete, failed, pause, loading
    tq::Canvas *congrats = nullptr, *motivate = nullptr;
    tq::Text *counter = nullptr, *objective = nullptr, *lvlWin = nullptr, *bonus = nullptr, *total = nullptr;
    tq::SceneObject *counterHolder = nullptr, *objectiveBanner = nullptr;
    CountDownTimer* clock = nullptr;
    std::vector<tq::SceneObject*> groups;
    std::vector<LevelController*> controllers;
    // Each entry is the same shared object that the level holds, so a change made through
    // rules[m][l] reaches the level without rebuilding the scene.
    std::vector<std::vector<std::shared_ptr<LevelSoftData>>> rules;  // by mode, by level
    std::vector<tq::SceneObject*> carTemplates;
    ScoreManager* scorer = nullptr;
    tq::PostProcessEffect* beautify = nullptr;
    tq::MaterialRef sky;

    // Needs an engine that already has an active scene, because the scene is dereferenced at once
    // and all the objects are made through the engine.
    explicit GameplayScene(tq::Engine& engine, int levelsPerMode = 2) : e(engine) {
        tq::Scene& scene = *e.ActiveScene();
        data = e.CreateObject("DataManager")->CreateComponent<DataManager>();

        tq::SceneObject* soundObject = e.CreateObject("Sound");
        sound = soundObject->CreateComponent<GamePlaySoundManager>();
        sound->bgMusicAudioSource = e.CreateObject("Music", &soundObject->transform())->CreateComponent<tq::SoundSource>();
        sfx = e.CreateObject("Sfx", &soundObject->transform())->CreateComponent<tq::SoundSource>();
        sound->sfxAudioSource = sfx;
        sound->buttonClickAudioClip = Clip("click");
        sound->CheckPointSound = Clip("gate");

        tq::SceneObject* canvas = e.CreateObject("Canvas");
        // The order matters: panels[0] and panels[1] are used below as the HUD and the complete
        // panel, and the manager receives the list in the same order.
        for (const char* name : {"HUD", "Complete", "Failed", "Pause", "Loading"}) panels.push_back(Panel(canvas, name));
        congrats = Panel(canvas, "Congrats");
        motivate = Panel(canvas, "Motivate");
        tq::SceneObject* hud = &panels[0]->object();
        counterHolder = Child(hud, "Gates");
        counter = Child(Child(counterHolder, "Frame"), "Count")->CreateComponent<tq::Text>();
        objectiveBanner = Child(hud, "Objective");
        // Switched off by its own flag, so showing the HUD does not by itself show the objective.
        objectiveBanner->SetActiveFlag(false);
        objective = Child(Child(Child(objectiveBanner, "Box"), "Inner"), "Text")->CreateComponent<tq::Text>();
        tq::SceneObject* clockObject = Child(hud, "Clock");
        clock = clockObject->CreateComponent<CountDownTimer>();
        clock->timeText = clockObject->CreateComponent<tq::Text>();
        tq::SceneObject* complete = &panels[1]->object();
        lvlWin = Child(complete, "LevelReward")->CreateComponent<tq::Text>();
        bonus = Child(complete, "Bonus")->CreateComponent<tq::Text>();
        total = Child(complete, "Total")->CreateComponent<tq::Text>();

        scorer = e.CreateObject("Scorer")->CreateComponent<ScoreManager>();

        tq::SceneObject* cars = e.CreateObject("Cars");
        // The templates hang under a switched-off parent, so none of them takes part in play. The
        // car that tests drive is the controller's currentVehicle, which car() looks up.
        cars->SetActiveFlag(false);
        for (int i = 0; i < 3; ++i) {
            tq::SceneObject* car = e.CreateObject("Car" + std::to_string(i), &cars->transform());
            car->tag = "Player";
            car->CreateComponent<tq::Body>();
            car->CreateComponent<tq::BoxShape>()->size = tq::Vec3(2, 1, 4);
            car->CreateComponent<CheckPointManager>();
            car->CreateComponent<tq::CarController>();
            carTemplates.push_back(car);
        }

        tq::SceneObject* modes = e.CreateObject("Modes");
        rules.resize(4);
        for (int m = 0; m < 4; ++m) {
            tq::SceneObject* group = Child(modes, "Mode" + std::to_string(m));
            // All four groups start switched off, because their controllers share one static
            // Instance slot and a single mode is meant to be played at a time.
            group->SetActiveFlag(false);
            auto* controller = group->CreateComponent<LevelController>();
            controller->scoreManager = scorer;
            for (int l = 0; l < levelsPerMode; ++l) {
                auto r = std::make_shared<LevelSoftData>();
                // Mode 0 has gates, mode 1 drift points, mode 2 gates and a timer, and mode 3 none
                // of the three. The time, drift and reward numbers are filled in for all modes, so
                // the flags alone tell the modes apart.
                r->isCheckpointBaseLvl = m == 0 || m == 2;
                // Has to equal the number of gates made in the loop below.
                r->totalCheckpointsInLvl = 3;
                r->isTimerBaseLvl = m == 2;
                r->time = 90;
                r->isDriftPoint = m == 1;
                r->totalDirftPoints = 5000;
                r->rewardCoins = 100;
                rules[m].push_back(r);
                LevelData level;
                level.lvlSoftData = r;
                tq::SceneObject* course = Child(group, "Level" + std::to_string(l));
                course->SetActiveFlag(false);
                level.lvlObject = course;
                tq::SceneObject* start = Child(group, "Start" + std::to_string(l));
                // The starts are 3 apart in x: level 0 begins at x = 0 and level 1 at x = 3, so a
                // test can tell from the position which start was used.
                start->transform().SetPosition(tq::Vec3(static_cast<float>(l) * 3, 0, 0));
                start->transform().SetRotationAngles(tq::Vec3(0, 0, 0));
                level.playerPosition = start;
                for (int g = 0; g < 3; ++g) {
                    tq::SceneObject* gate = Child(course, "Gate" + std::to_string(g));
                    gate->tag = "CheckPoint";
                    gate->transform().SetPosition(tq::Vec3(0, 0, kGateZ[g]));
                    auto* box = gate->CreateComponent<tq::BoxShape>();
                    box->touchOnly = true;
                    box->size = tq::Vec3(20, 4, 1);
                    // Added in the order of kGateZ, which is what lets Gate(i) and PassGate(i)
                    // mean the same gate.
                    level.CheckPoints.push_back(gate);
                }
                // The list takes a copy of the level, so this comes after the gates; a gate added
                // to the local afterwards would not reach the controller.
                controller->levels.push_back(level);
            }
            groups.push_back(group);
            controllers.push_back(controller);
        }

        Zone<FailTrigger>("FailZone", kFailZoneX);
        Zone<GameFail>("OnceZone", kOnceZoneX);

        beautify = e.CreateObject("Camera")->CreateComponent<tq::PostProcessEffect>();
        sky = std::make_shared<tq::Material>();
        scene.assets["Material"]["Sky"] = sky;
        // The setting names the material by its key in the asset table, so both strings have to
        // match.
        scene.settings["skyMaterial"] = "Sky";

        tq::SceneObject* manager = e.CreateObject("GameManager");
        // Switched off before the component is added, so that the manager does not start with the
        // fields below still empty.
        manager->SetActiveFlag(false);
        flow = manager->CreateComponent<GamePlayManager>();
        for (tq::Canvas* p : panels) flow->gamePanels.push_back(p);
        flow->objectiveText = objective;
        flow->playerCheckpointTextInGame = counter;
        flow->congratesPanel = congrats;
        flow->motivatePanel = motivate;
        // The position in the list is the mode number, as it is in rules and controllers.
        for (tq::SceneObject* g : groups) flow->modelevels.push_back(g);
        for (tq::SceneObject* c : carTemplates) flow->cars.push_back(c);
        flow->lvlWinReward = lvlWin;
        flow->timeReward = bonus;
        flow->totalRewardText = total;
        flow->beautify = beautify;
    }

    // Starts play: the manager's object becomes active, then the first frames run.
    void Play(int frames = 2) {
        flow->object().SetActiveFlag(true);
        e.RunFrames(frames, 1.0 / 60);
    }

    LevelController* controller() const { return LevelController::Instance.get(); }
    // Gives null while no controller has filled the slot, so it may be asked before Play. Gate has
    // no such check and needs a running level.
    tq::SceneObject* car() const { return controller() != nullptr ? controller()->currentVehicle.get() : nullptr; }
    tq::SceneObject* Gate(int i) const { return controller()->levels[static_cast<std::size_t>(controller()->currentLvl)].CheckPoints[static_cast<std::size_t>(i)].get(); }

    // Puts the car at a point and lets the physics see it there.
    void DriveTo(tq::Vec3 p) {
        car()->transform().SetPosition(p);
        // Three frames make 0.05 s. One frame of 1/60 s is shorter than a physics step, so a
        // single one might end before the physics has looked.
        e.RunFrames(3, 1.0 / 60);
    }
    // Stops inside the gate first and then 8 beyond it, so the car both enters and leaves. For
    // gate 0 that is z = 20 and then 28, still 12 short of the next gate.
    void PassGate(int i) {
        DriveTo(tq::Vec3(0, 0, kGateZ[i]));
        DriveTo(tq::Vec3(0, 0, kGateZ[i] + 8));
    }

    bool Shown(const tq::Canvas* c) const { return tq::IsPanelShown(c); }
    // Matches part of a line's text at exactly the given level, and searches the whole log,
    // including what was written while the scene was built.
    bool Logged(tq::LogLevel level, const std::string& text) const {
        for (const auto& l : e.log().Lines())
            if (l.level == level && l.text.find(text) != std::string::npos) return true;
        return false;
    }

private:
    static tq::SoundClipRef Clip(const char* name) {
        auto c = std::make_shared<tq::SoundClip>();
        c->name = name;
        return c;
    }
    tq::SceneObject* Child(tq::SceneObject* parent, const std::string& name) { return e.CreateObject(name, &parent->transform()); }
    tq::Canvas* Panel(tq::SceneObject* canvas, const char* name) {
        tq::SceneObject* o = Child(canvas, name);
        o->SetActiveFlag(false);
        return o->CreateComponent<tq::Canvas>();
    }
    template <typename T>
    void Zone(const char* name, float x) {
        // The behaviour T goes on after the box, so the shape is already on the object when T is
        // created.
        tq::SceneObject* z = e.CreateObject(name);
        z->transform().SetPosition(tq::Vec3(x, 0, 0));
        auto* box = z->CreateComponent<tq::BoxShape>();
        box->touchOnly = true;
        box->size = tq::Vec3(10, 4, 10);
        z->CreateComponent<T>();
    }
};

}  // namespace gameplay_test
