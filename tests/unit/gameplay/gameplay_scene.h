/*
 * Builds a playable set-up out of engine objects, so the tests need no scene file, and keeps
 * handles for inspecting and changing it. The constructor creates everything in the engine's
 * active scene and wires it into the manager, whose object stays inactive. A test then adjusts
 * rules, labels or stored values, calls Play to start, and moves the car with DriveTo or PassGate.
 * The running controller and car are reached through a static instance slot, which outlives any
 * one engine, so ResetSlots empties such slots between scenes.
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

inline void ResetSlots() {
    DataManager::instance.Reset();
    GamePlaySoundManager::instance.Reset();
    GamePlayManager::Instance.Reset();
    LevelController::Instance.Reset();
    CountDownTimer::Instance.Reset();
    ScoreManager::instance.Reset();
}

// The raw pointers are borrowed from objects created through the engine, so an instance must not
// be used after its engine is gone. Pointers to the running car and controller are not stored here
// but looked up when needed.
struct GameplayScene {
    // Gates are 1 deep and the car is 4 long, so with 20 units between them the car touches one
    // gate at a time.
    static constexpr float kGateZ[3] = {20, 40, 60};
    // The gates reach 10 units to either side of x = 0 and the zones begin at 95, so driving the
    // course never brushes a fail zone.
    static constexpr float kFailZoneX = 100, kOnceZoneX = -100;

    tq::Engine& e;
    DataManager* data = nullptr;
    GamePlaySoundManager* sound = nullptr;
    tq::SoundSource* sfx = nullptr;
    GamePlayManager* flow = nullptr;
    std::vector<tq::Canvas*> panels;  // HUD, complete, failed, pause, loading
    tq::Canvas *congrats = nullptr, *motivate = nullptr;
    tq::Text *counter = nullptr, *objective = nullptr, *lvlWin = nullptr, *bonus = nullptr, *total = nullptr;
    tq::GameObject *counterHolder = nullptr, *objectiveBanner = nullptr;
    CountDownTimer* clock = nullptr;
    std::vector<tq::GameObject*> groups;
    std::vector<LevelController*> controllers;
    // The level records share these objects, so a test can change a rule here before Play and the
    // controller sees it.
    std::vector<std::vector<std::shared_ptr<LevelSoftData>>> rules;  // by mode, by level
    std::vector<tq::GameObject*> carTemplates;
    ScoreManager* scorer = nullptr;
    tq::PostProcessEffect* beautify = nullptr;
    tq::MaterialRef sky;

    // Needs an active scene in the engine, which is dereferenced at once.
    explicit GameplayScene(tq::Engine& engine, int levelsPerMode = 2) : e(engine) {
        tq::Scene& scene = *e.ActiveScene();
        data = e.CreateObject("DataManager")->AddComponent<DataManager>();

        tq::GameObject* soundObject = e.CreateObject("Sound");
        sound = soundObject->AddComponent<GamePlaySoundManager>();
        sound->bgMusicAudioSource = e.CreateObject("Music", &soundObject->transform())->AddComponent<tq::SoundSource>();
        sfx = e.CreateObject("Sfx", &soundObject->transform())->AddComponent<tq::SoundSource>();
        sound->sfxAudioSource = sfx;
        sound->buttonClickAudioClip = Clip("click");
        sound->CheckPointSound = Clip("gate");

        tq::GameObject* canvas = e.CreateObject("Canvas");
        // This order fixes the panel indexes used by the tests and is passed on unchanged to the
        // manager's gamePanels.
        for (const char* name : {"HUD", "Complete", "Failed", "Pause", "Loading"}) panels.push_back(Panel(canvas, name));
        congrats = Panel(canvas, "Congrats");
        motivate = Panel(canvas, "Motivate");
        tq::GameObject* hud = &panels[0]->gameObject();
        counterHolder = Child(hud, "Gates");
        // The manager is handed the Text alone, not the holder that tests expect to be switched on
        // or off, so the depth of nesting is part of the set-up. The same goes for the objective
        // text and its banner.
        counter = Child(Child(counterHolder, "Frame"), "Count")->AddComponent<tq::Text>();
        objectiveBanner = Child(hud, "Objective");
        objectiveBanner->SetActive(false);
        objective = Child(Child(Child(objectiveBanner, "Box"), "Inner"), "Text")->AddComponent<tq::Text>();
        tq::GameObject* clockObject = Child(hud, "Clock");
        clock = clockObject->AddComponent<CountDownTimer>();
        clock->timeText = clockObject->AddComponent<tq::Text>();
        tq::GameObject* complete = &panels[1]->gameObject();
        lvlWin = Child(complete, "LevelReward")->AddComponent<tq::Text>();
        bonus = Child(complete, "Bonus")->AddComponent<tq::Text>();
        total = Child(complete, "Total")->AddComponent<tq::Text>();

        scorer = e.CreateObject("Scorer")->AddComponent<ScoreManager>();

        tq::GameObject* cars = e.CreateObject("Cars");
        // An inactive parent keeps the templates out of play while their own flags stay active, so
        // a copy placed elsewhere is active straight away.
        cars->SetActive(false);
        for (int i = 0; i < 3; ++i) {
            tq::GameObject* car = e.CreateObject("Car" + std::to_string(i), &cars->transform());
            car->tag = "Player";
            car->AddComponent<tq::Body>();
            car->AddComponent<tq::BoxShape>()->size = tq::Vec3(2, 1, 4);
            car->AddComponent<CheckPointManager>();
            car->AddComponent<tq::CarController>();
            carTemplates.push_back(car);
        }

        tq::GameObject* modes = e.CreateObject("Modes");
        rules.resize(4);
        for (int m = 0; m < 4; ++m) {
            tq::GameObject* group = Child(modes, "Mode" + std::to_string(m));
            // Switched off before the controller is added, so a group stays idle until its mode is
            // chosen.
            group->SetActive(false);
            auto* controller = group->AddComponent<LevelController>();
            controller->scoreManager = scorer;
            for (int l = 0; l < levelsPerMode; ++l) {
                auto r = std::make_shared<LevelSoftData>();
                // The flags give each mode its kind: 0 has gates, 1 drift points, 2 gates and a
                // clock, 3 none of these. The numbers are filled in for every mode, so a test can
                // turn on a flag and have usable values.
                r->isCheckpointBaseLvl = m == 0 || m == 2;
                r->totalCheckpointsInLvl = 3;
                r->isTimerBaseLvl = m == 2;
                r->time = 90;
                r->isDriftPoint = m == 1;
                r->totalDirftPoints = 5000;
                r->rewardCoins = 100;
                rules[m].push_back(r);
                LevelData level;
                level.lvlSoftData = r;
                tq::GameObject* course = Child(group, "Level" + std::to_string(l));
                course->SetActive(false);
                level.lvlObject = course;
                // The start point hangs under the group and not the course, so it remains
                // available when the course stays inactive, as in mode 3.
                tq::GameObject* start = Child(group, "Start" + std::to_string(l));
                // Gives each level its own start, 0, 3, 6 and so on along x, so the car's position
                // tells which level was used.
                start->transform().SetPosition(tq::Vec3(static_cast<float>(l) * 3, 0, 0));
                start->transform().SetEulerAngles(tq::Vec3(0, 0, 0));
                level.playerPosition = start;
                for (int g = 0; g < 3; ++g) {
                    tq::GameObject* gate = Child(course, "Gate" + std::to_string(g));
                    gate->tag = "CheckPoint";
                    gate->transform().SetPosition(tq::Vec3(0, 0, kGateZ[g]));
                    auto* box = gate->AddComponent<tq::BoxShape>();
                    box->touchOnly = true;
                    box->size = tq::Vec3(20, 4, 1);
                    level.CheckPoints.push_back(gate);
                }
                // The record is copied into the list, so its gates and objects have to be filled
                // in before this line.
                controller->levels.push_back(level);
            }
            groups.push_back(group);
            controllers.push_back(controller);
        }

        Zone<FailTrigger>("FailZone", kFailZoneX);
        Zone<GameFail>("OnceZone", kOnceZoneX);

        beautify = e.CreateObject("Camera")->AddComponent<tq::PostProcessEffect>();
        sky = std::make_shared<tq::Material>();
        // The sky is registered as a named asset and the scene setting refers to it by that name,
        // so both strings must match.
        scene.assets["Material"]["Sky"] = sky;
        scene.settings["skyMaterial"] = "Sky";

        tq::GameObject* manager = e.CreateObject("GameManager");
        // Inactive before the component is added, so the manager cannot start until its fields
        // below are set and Play switches the object on.
        manager->SetActive(false);
        flow = manager->AddComponent<GamePlayManager>();
        for (tq::Canvas* p : panels) flow->gamePanels.push_back(p);
        flow->objectiveText = objective;
        flow->playerCheckpointTextInGame = counter;
        flow->congratesPanel = congrats;
        flow->motivatePanel = motivate;
        for (tq::GameObject* g : groups) flow->modelevels.push_back(g);
        for (tq::GameObject* c : carTemplates) flow->cars.push_back(c);
        flow->lvlWinReward = lvlWin;
        flow->timeReward = bonus;
        flow->totalRewardText = total;
        flow->beautify = beautify;
    }

    // Starts play: the manager's object becomes active, then the first frames run.
    void Play(int frames = 2) {
        flow->gameObject().SetActive(true);
        e.RunFrames(frames, 1.0 / 60);
    }

    // Null until a controller has put itself in the slot, so before Play there is none.
    LevelController* controller() const { return LevelController::Instance.get(); }
    tq::GameObject* car() const { return controller() != nullptr ? controller()->currentVehicle.get() : nullptr; }
    // No checks are made: it needs a running controller, a level record for currentLvl and a gate
    // index from 0 to 2.
    tq::GameObject* Gate(int i) const { return controller()->levels[static_cast<std::size_t>(controller()->currentLvl)].CheckPoints[static_cast<std::size_t>(i)].get(); }

    // Puts the car at a point and lets the physics see it there.
    void DriveTo(tq::Vec3 p) {
        // The car is placed, not driven, so anything between the old and new positions is skipped.
        // The three frames give the physics time to report the touch.
        car()->transform().SetPosition(p);
        e.RunFrames(3, 1.0 / 60);
    }
    void PassGate(int i) {
        DriveTo(tq::Vec3(0, 0, kGateZ[i]));
        // The second stop takes the car out of the gate. Touch ends 2.5 units from its centre,
        // half of 1 plus half of 4, and 8 units on the next gate is still 12 away.
        DriveTo(tq::Vec3(0, 0, kGateZ[i] + 8));
    }

    bool Shown(const tq::Canvas* c) const { return tq::IsPanelShown(c); }
    bool Logged(tq::LogLevel level, const std::string& text) const {
        // Matches a part of the line, so tests can name the telling words and leave out the rest
        // of the message.
        for (const auto& l : e.log().Lines())
            if (l.level == level && l.text.find(text) != std::string::npos) return true;
        return false;
    }

private:
    static tq::AudioClipRef Clip(const char* name) {
        auto c = std::make_shared<tq::AudioClip>();
        c->name = name;
        return c;
    }
    tq::GameObject* Child(tq::GameObject* parent, const std::string& name) { return e.CreateObject(name, &parent->transform()); }
    tq::Canvas* Panel(tq::GameObject* canvas, const char* name) {
        tq::GameObject* o = Child(canvas, name);
        // Panels start inactive, so one that is shown later was opened by the code under test.
        o->SetActive(false);
        return o->AddComponent<tq::Canvas>();
    }
    template <typename T>
    void Zone(const char* name, float x) {
        tq::GameObject* z = e.CreateObject(name);
        z->transform().SetPosition(tq::Vec3(x, 0, 0));
        auto* box = z->AddComponent<tq::BoxShape>();
        box->touchOnly = true;
        // Wide enough to hold the whole car, 2 by 4, when it is placed at the zone's centre.
        box->size = tq::Vec3(10, 4, 10);
        z->AddComponent<T>();
    }
};

}  // namespace gameplay_test
