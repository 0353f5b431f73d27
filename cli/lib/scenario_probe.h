#pragma once
// A probe component for scenario fixtures: scene files wire its operations to buttons and sliders,
// and scripts check what it did. It writes the log, sends analytics events, opens links, changes
// the time scale, the quality level and the listener volume, counts, keeps a save value across
// starts, takes pointer events, counts the frames a key is held, draws random numbers and rings after a
// delay of game time. It exists so that the runner
// and QA fixtures can exercise every command without depending on the game's own components.
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace tq {

struct ProbeEntry {
    TQ_TYPE_NAME("ScenarioProbe.Entry")
    std::string name;
    int reward = 0;
    static void Bind(ClassBinder<ProbeEntry>& b) {
        b.Field("name", &ProbeEntry::name);
        b.Field("reward", &ProbeEntry::reward);
    }
};

struct ProbeRules {
    TQ_TYPE_NAME("ScenarioProbe.Rules")
    int bonus = 0;
    std::vector<int> steps;
    static void Bind(ClassBinder<ProbeRules>& b) {
        b.Field("bonus", &ProbeRules::bonus);
        b.Field("steps", &ProbeRules::steps);
    }
};

enum class ProbeMode { Idle, Busy, Done };
std::vector<std::string> EnumNamesOf(ProbeMode*);

class ScenarioProbe : public Component, public PointerHandler {
public:
    TQ_TYPE_NAME("ScenarioProbe")
    std::string label = "probe";
    float amount = 0;
    std::vector<ProbeEntry> entries;
    std::shared_ptr<ProbeRules> rules;
    Ref<Text> output;       // shows the count
    Ref<SceneObject> panel;  // a panel the probe shows
    ProbeMode mode = ProbeMode::Idle;
    std::string saveKey;    // when set, the count is saved under it and read back at the start
    Vec2 dragged{0, 0};     // the sum of the drags received
    int pointerDowns = 0, pointerUps = 0;
    int frames = 0;
    std::string watchKey;  // a key the probe looks at each frame
    int curveKeys = 0;     // the frames in which it was held

    void OnFirstFrame() override;
    void Update() override;
    void OnAppPause(bool paused) override;
    void OnAppQuit() override;
    void OnPress(PointerEvent&) override { ++pointerDowns; }
    void OnRelease(PointerEvent&) override { ++pointerUps; }
    void OnDrag(PointerEvent& e) override { dragged += e.delta; }

    int Count() const { return count_; }
    void SetCount(int c);  // shows the count on the output and saves it
    void Increment() { SetCount(count_ + 1); }
    void Add(int n) { SetCount(count_ + n); }
    void Log(std::string text);
    void Warn(std::string text);
    void Error(std::string text);
    void Event(std::string name);
    void EventWith(std::string name, std::string key, std::string value);  // an event with one parameter
    void OpenLink(std::string url);
    void SetTimeScale(float s);
    void SetQuality(int level);
    void SetListenerVolume(float v);
    void ShowPanel();
    void RingLater(float seconds);  // after that much game time: logs "ring" and shows it on the output
    void Ring();
    void Quit();                    // the app asks to quit, as a quit button does
    void ShowClock();               // the device's local time on the output
    void LogMemory();               // "memory N MB"
    void Amount(float v) { amount = v; }  // a slider's value
    void Roll(int sides);                 // draws from 0 to sides (excluded) and shows it on the output

    static void Bind(ClassBinder<ScenarioProbe>& b) {
        b.Field("label", &ScenarioProbe::label);
        b.Field("amount", &ScenarioProbe::amount);
        b.Field("entries", &ScenarioProbe::entries);
        b.Field("rules", &ScenarioProbe::rules);
        b.Field("output", &ScenarioProbe::output);
        b.Field("panel", &ScenarioProbe::panel);
        b.Field("mode", &ScenarioProbe::mode);
        b.Field("saveKey", &ScenarioProbe::saveKey);
        b.Field("dragged", &ScenarioProbe::dragged);
        b.Field("pointerDowns", &ScenarioProbe::pointerDowns);
        b.Field("pointerUps", &ScenarioProbe::pointerUps);
        b.Field("frames", &ScenarioProbe::frames);
        b.Field("watchKey", &ScenarioProbe::watchKey);
        b.Field("curveKeys", &ScenarioProbe::curveKeys);
        b.Property("count", &ScenarioProbe::Count, &ScenarioProbe::SetCount);
        b.Operation("Increment", &ScenarioProbe::Increment);
        b.Operation("Add", &ScenarioProbe::Add);
        b.Operation("Log", &ScenarioProbe::Log);
        b.Operation("Warn", &ScenarioProbe::Warn);
        b.Operation("Error", &ScenarioProbe::Error);
        b.Operation("Event", &ScenarioProbe::Event);
        b.Operation("EventWith", &ScenarioProbe::EventWith);
        b.Operation("OpenLink", &ScenarioProbe::OpenLink);
        b.Operation("SetTimeScale", &ScenarioProbe::SetTimeScale);
        b.Operation("SetQuality", &ScenarioProbe::SetQuality);
        b.Operation("SetListenerVolume", &ScenarioProbe::SetListenerVolume);
        b.Operation("ShowPanel", &ScenarioProbe::ShowPanel);
        b.Operation("RingLater", &ScenarioProbe::RingLater);
        b.Operation("Ring", &ScenarioProbe::Ring);
        b.Operation("Quit", &ScenarioProbe::Quit);
        b.Operation("ShowClock", &ScenarioProbe::ShowClock);
        b.Operation("LogMemory", &ScenarioProbe::LogMemory);
        b.Operation("Amount", &ScenarioProbe::Amount);
        b.Operation("Roll", &ScenarioProbe::Roll);
    }

private:
    int count_ = 0;
};

}  // namespace tq
