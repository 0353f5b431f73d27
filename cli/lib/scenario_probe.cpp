/*
 * Carries out simple operations on the engine and leaves traces of them that a script can check:
 * log lines, text on an output, counters and a mode. The count is loaded on the first frame, and
 * later changes go through one setter that shows and saves it. The output and panel are optional,
 * so each use tests them first.
 */
#include "cli/lib/scenario_probe.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "platform/analytics/analytics.h"

namespace tq {

// The pointer only selects the overload for this enum. The names follow the order of the
// enumerators.
std::vector<std::string> EnumNamesOf(ProbeMode*) { return {"Idle", "Busy", "Done"}; }

void ScenarioProbe::OnFirstFrame() {
    // The current count is the fallback, so a scene's own value stands until something has been
    // saved.
    if (!saveKey.empty()) count_ = SavedValues::GetInt(saveKey, count_);
    if (output) output->text = std::to_string(count_);
    Debug::Log(label + " started");
}

void ScenarioProbe::Update() {
    ++frames;
    // An empty key means that nothing is watched.
    if (!watchKey.empty() && Input::GetKey(watchKey)) ++keyFrames;
}

void ScenarioProbe::OnAppPause(bool paused) { Debug::Log(label + (paused ? " paused" : " resumed")); }
void ScenarioProbe::OnAppQuit() { Debug::Log(label + " quit"); }

void ScenarioProbe::SetCount(int c) {
    count_ = c;
    if (output) output->text = std::to_string(count_);
    if (!saveKey.empty()) SavedValues::SetInt(saveKey, count_);
}

void ScenarioProbe::Log(std::string text) { Debug::Log(text); }
void ScenarioProbe::Warn(std::string text) { Debug::LogWarning(text); }
void ScenarioProbe::Error(std::string text) { Debug::LogError(text); }
void ScenarioProbe::Event(std::string name) { Analytics::Get().LogEvent(name); }
void ScenarioProbe::EventWith(std::string name, std::string key, std::string value) {
    Analytics::Get().LogEvent(name, {{std::move(key), std::move(value)}});
}
void ScenarioProbe::OpenUrl(std::string url) { Engine::Current().device().OpenURL(url); }
void ScenarioProbe::SetTimeScale(float s) { Time::SetTimeScale(s); }
void ScenarioProbe::SetQuality(int level) { Engine::Current().device().qualityLevel = level; }
void ScenarioProbe::SetListenerVolume(float v) { AudioListener::SetVolume(v); }

void ScenarioProbe::ShowPanel() {
    if (panel) panel->SetActive(true);
}

void ScenarioProbe::RingLater(float seconds) {
    mode = ProbeMode::Busy;
    // The method is named by text, so renaming Ring means changing this string too.
    CallLater("Ring", seconds);
}

void ScenarioProbe::Ring() {
    mode = ProbeMode::Done;
    Debug::Log("ring");
    if (output) output->text = "ring";
}

// Only raises a flag on the device; nothing is shut down in this call.
void ScenarioProbe::Quit() { Engine::Current().device().quitRequested = true; }

void ScenarioProbe::ShowClock() {
    if (output) output->text = FormatDeviceDateTime(Engine::Current().device().localClockSeconds);
}

void ScenarioProbe::Roll(int sides) {
    const int n = Random::Range(0, sides);
    if (output) output->text = std::to_string(n);
    Debug::Log("rolled " + std::to_string(n));
}

void ScenarioProbe::LogMemory() { Debug::Log("memory " + std::to_string(Engine::Current().device().memoryMB) + " MB"); }

TQ_REGISTER(ScenarioProbe);
TQ_REGISTER(ProbeEntry);
TQ_REGISTER(ProbeRules);

}  // namespace tq
