/*
 * Starts the selected level and keeps its checkpoint progress. On the first frame it finds the
 * data and gameplay managers, picks a level record, spawns the car, sets up the clock and the gate
 * counter, and starts the level unless the mode is free drive. After that, each collected
 * checkpoint raises the count, then either reports the win to GamePlayManager or opens the next
 * gate. The methods share currentLvl as an index into levels; an index outside the list means no
 * level, and the level operations then do nothing.
 */
#include "gameplay/level_controller.h"

#include "app/number_text.h"
#include "engine/engine.h"
#include "engine/save_transaction.h"
#include "engine/ui/text.h"
#include "gameplay/count_down_timer.h"
#include "gameplay/fail_reason.h"
#include "gameplay/game_play_manager.h"

tq::Ref<LevelController> LevelController::Instance;

TQ_REGISTER(LevelSoftData);
TQ_REGISTER(LevelData);
TQ_REGISTER(LevelController);

namespace {

// The object `levels` steps above o's object, or null when the hierarchy is not that deep.
tq::SceneObject* Above(const tq::Component* c, int levels) {
    if (c == nullptr) return nullptr;
    tq::SceneObject* o = &c->object();
    for (int i = 0; i < levels && o != nullptr; ++i) o = o->parent();
    return o;
}

// CurrentRules returns a reference to this when a level or its rules are missing, so it has to
// outlive the calls; its default values stand for a level without rules.
const LevelSoftData kNoRules{};

}  // namespace

void LevelController::Bind(tq::ClassBinder<LevelController>& b) {
    b.OnePerObject();
    b.Field("levels", &LevelController::levels);
    b.Field("currentLvl", &LevelController::currentLvl);
    b.Field("crossedCheckPoints", &LevelController::crossedCheckPoints);
    b.Field("currentVehicle", &LevelController::currentVehicle);
    b.Field("scoreManager", &LevelController::scoreManager);
    b.Field("dataManager", &LevelController::dataManager);
    b.Field("gamePlayManager", &LevelController::gamePlayManager);
    b.Operation("ActivateCheckpoint", &LevelController::ActivateCheckpoint);
    b.Operation("StartLvl", &LevelController::StartLvl);
    b.Operation("CHeckPointCollected", &LevelController::CHeckPointCollected);
}

// The search runs only while the slot is empty, and the result can still be null, so callers have
// to check it.
LevelController* LevelController::GetInstance() {
    if (!Instance) Instance = tq::Engine::Current().FindComponent<LevelController>(false);
    return Instance.get();
}

// Null for an index outside the list, including the -1 set when a manager is missing. The pointer
// leads into the levels vector, so it does not survive a change of the vector's size.
const LevelData* LevelController::CurrentLevel() const {
    if (currentLvl < 0 || static_cast<std::size_t>(currentLvl) >= levels.size()) return nullptr;
    return &levels[static_cast<std::size_t>(currentLvl)];
}

const LevelSoftData& LevelController::CurrentRules() const {
    const LevelData* level = CurrentLevel();
    return level != nullptr && level->lvlSoftData ? *level->lvlSoftData : kNoRules;
}

void LevelController::OnCreate() { Instance = this; }

void LevelController::OnFirstFrame() {
    // Drops the reason left by an earlier loss, before the HUD can read it as belonging to this
    // play.
    tq::LevelFailReason::Of(engine()).Clear();
    if (!Instance) Instance = GetInstance();
    dataManager = DataManager::GetInstance();
    gamePlayManager = GamePlayManager::GetInstance();
    DataManager* data = dataManager.get();
    const std::string where = "LevelController on " + object().Path();
    if (data == nullptr || !gamePlayManager) {
        engine().log().Error(where + ": no " + (data == nullptr ? "DataManager" : "GamePlayManager") +
                             " in the loaded scenes; the level does not start");
        // With no current level, later calls to StartLvl, ActivateCheckpoint and
        // CHeckPointCollected return at once.
        currentLvl = -1;
        return;
    }

    const int selected = data->SelectedLevel();
    const int count = static_cast<int>(levels.size());
    currentLvl = PickLevel(selected, count, [this](int lo, int hi) { return engine().random().Range(lo, hi); });
    // These branches only report; currentLvl is already chosen. An empty list is tested first, as
    // it would also meet the last condition. With 10 levels, a stored 19 gives 9 and passes
    // silently, while 20 gives 10 and is logged.
    if (count == 0) {
        engine().log().Error(where + ": no level records; stored SelectedLevel " + std::to_string(selected) + " plays no level");
    } else if (selected < 0) {
        engine().log().Error(where + ": stored SelectedLevel " + std::to_string(selected) + " is negative; playing level 0");
    } else if (selected / 2 >= count) {
        // A skip leaves at most twice the level count behind it: a larger index was never written
        // by the game. It is mapped into the list all the same.
        engine().log().Warning(where + ": stored SelectedLevel " + std::to_string(selected) + " is beyond the " +
                               std::to_string(count) + " levels; playing level " + std::to_string(currentLvl));
    }

    if (const LevelData* level = CurrentLevel()) {
        if (!level->lvlSoftData)
            engine().log().Error(where + ": level " + std::to_string(currentLvl) + " has no lvlSoftData; it has no rules");
        const LevelSoftData& rules = CurrentRules();
        SpawnCar(*level);
        SetUpClock(rules);
        SetUpCounter(rules);
        // In free drive the course object and the objective banner wait until StartLvl is called
        // from elsewhere; car, clock and counter are ready by then.
        if (data->SelectedMode() != kFreeDriveMode) StartLvl();
    }
    // Runs even when no level could be played. The car has already been spawned, so the selection
    // reset here counts from the next start of a level.
    FirstStart();
}

// Needs both managers, which OnFirstFrame has checked. If no template can be used it returns
// early, leaving currentVehicle, the scorer's car and the reset position untouched.
void LevelController::SpawnCar(const LevelData& level) {
    GamePlayManager& flow = *gamePlayManager;
    const int stored = dataManager->SelectedCar();
    std::size_t car = static_cast<std::size_t>(stored);
    // A stored 7 with 5 cars falls back to car 0. The negative test is made on the signed value,
    // since the cast turns -1 into a huge index.
    if (stored < 0 || car >= flow.cars.size()) {
        engine().log().Error("LevelController: stored SelectedCar " + std::to_string(stored) + " is not one of the " +
                             std::to_string(flow.cars.size()) + " cars; driving car 0");
        car = 0;
    }
    // Still needed after the fallback: the list may be empty, or the chosen slot may hold no
    // template.
    if (car >= flow.cars.size() || !flow.cars[car]) {
        engine().log().Error("LevelController: GamePlayManager has no car template " + std::to_string(car) +
                             "; no car is spawned");
        return;
    }
    tq::Vec3 position{0, 0, 0};
    tq::Quat rotation{1, 0, 0, 0};
    if (level.playerPosition) {
        position = level.playerPosition->transform().position();
        rotation = level.playerPosition->transform().rotation();
    } else {
        engine().log().Error("LevelController: level " + std::to_string(currentLvl) +
                             " has no playerPosition; the car starts at the origin");
    }
    tq::SceneObject* vehicle = engine().CopyObject(*flow.cars[car], position, rotation);
    // The copy is switched on explicitly, so the template itself can stay inactive in the scene.
    vehicle->SetActiveFlag(true);
    currentVehicle = vehicle;
    // A scorer assigned to the field takes precedence over the shared instance.
    ScoreManager* scorer = scoreManager ? scoreManager.get() : ScoreManager::GetInstance();
    if (scorer != nullptr) scorer->PlayerCar = vehicle;
    flow.playerPositionToReset = level.playerPosition;
}

// The clock's object is switched along with its running flag, so an untimed level neither counts
// down nor shows it.
void LevelController::SetUpClock(const LevelSoftData& rules) {
    CountDownTimer* clock = CountDownTimer::GetInstance();
    if (clock == nullptr) {
        engine().log().Error("LevelController: no CountDownTimer in the scene; the level has no clock");
        return;
    }
    if (rules.isTimerBaseLvl) {
        clock->timerIsRunning = true;
        clock->object().SetActiveFlag(true);
        clock->timeRemaining = rules.time;
    } else {
        clock->timerIsRunning = false;
        clock->object().SetActiveFlag(false);
    }
}

// The text sits two levels below the object that is shown or hidden, so moving it in the hierarchy
// changes what is switched. The first gate opened is the one at crossedCheckPoints, which keeps
// gate and counter in agreement.
void LevelController::SetUpCounter(const LevelSoftData& rules) {
    tq::Text* counter = gamePlayManager->playerCheckpointTextInGame.get();
    tq::SceneObject* holder = Above(counter, 2);
    if (rules.isCheckpointBaseLvl) {
        WriteCounter();
        if (holder != nullptr) holder->SetActiveFlag(true);
        ActivateCheckpoint(crossedCheckPoints);
    } else if (holder != nullptr) {
        holder->SetActiveFlag(false);
    }
}

void LevelController::WriteCounter() {
    if (!gamePlayManager) return;
    if (tq::Text* counter = gamePlayManager->playerCheckpointTextInGame.get())
        counter->SetText(std::to_string(crossedCheckPoints) + " / " + NumberText::ShortestFloat(CurrentRules().totalCheckpointsInLvl));
}

void LevelController::FirstStart() {
    // The key's presence is the mark; its value is not looked at.
    if (engine().saves().HasKey("FirstTime")) return;
    engine().log().Info("Enter");
    const tq::SaveTransaction tx(engine().SharedStore());  // the first-start reset is stored whole, with its mark
    // Keep these writes within the life of tx: a mark stored without the rest would make the next
    // start skip the reset.
    dataManager->SetSelectedCar(0);
    engine().saves().SetInt("UnlockCar" + std::to_string(kFirstTimeCar), 0);
    engine().saves().SetInt("FirstTime", 1);
}

// Leaves at most one gate active, which is how the HUD and the level autopilot find the next one.
// A negative index, or one past the end, switches all gates off.
void LevelController::ActivateCheckpoint(int index) {
    const LevelData* level = CurrentLevel();
    if (level == nullptr) return;
    for (std::size_t i = 0; i < level->CheckPoints.size(); ++i)
        if (const auto& gate = level->CheckPoints[i]) gate->SetActiveFlag(index >= 0 && i == static_cast<std::size_t>(index));
}

void LevelController::StartLvl() {
    const LevelData* level = CurrentLevel();
    if (level == nullptr) return;
    // Done before the objective is looked at, so a level without objective text still gets its
    // course.
    if (level->lvlObject) level->lvlObject->SetActiveFlag(true);
    const std::string& objective = CurrentRules().objective;
    if (objective.empty() || !gamePlayManager) return;
    tq::Text* text = gamePlayManager->objectiveText.get();
    if (text == nullptr) return;
    text->SetText(" " + objective + " ");
    if (tq::SceneObject* banner = Above(text, 3)) banner->SetActiveFlag(true);
}

// With a total of 3, the first two calls write the counter and open gates 1 and 2; the third
// reports the win and returns, so the counter text stays at 2 and the last gate is not switched
// off here.
void LevelController::CHeckPointCollected() {
    if (CurrentLevel() == nullptr || !gamePlayManager) return;
    // Saturating keeps the count from wrapping to a negative number, which would close the gates
    // and undo the win condition.
    crossedCheckPoints = NumberText::SaturatingAdd(crossedCheckPoints, 1);
    // The total is a float and need not be whole: 2.5 is reached by the third gate, and a total of
    // 0 by the first.
    if (CurrentRules().totalCheckpointsInLvl <= static_cast<float>(crossedCheckPoints)) {
        gamePlayManager->LevelComplete();
        return;
    }
    WriteCounter();
    ActivateCheckpoint(crossedCheckPoints);
}
