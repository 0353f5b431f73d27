/*
 * Gives the probe's operations their effect, nearly all by forwarding to one engine service each:
 * the log, the save store, the device, the clock, the random source or analytics. Changes of the
 * count meet in SetCount, which updates the output and the save store together. The output text is
 * shared by the count, Ring, ShowClock and Roll, so it shows whichever wrote last. The output, the
 * panel and both keys are optional, and an unset one skips its part.
 */
#include "cli/lib/scenario_probe.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "platform/analytics/analytics.h"

namespace tq {

// The pointer is unnamed and only selects the overload. The names follow the order of ProbeMode's
// enumerators, so both must change together.
std::vector<std::string> EnumNamesOf(ProbeMode*) { return {"Idle", "Busy", "Done"}; }

void ScenarioProbe::OnFirstFrame() {
    // The present count is the fallback for a key with no saved value. Assigning count_ directly,
    // not through SetCount, writes nothing back.
    if (!saveKey.empty()) count_ = engine().saves().GetInt(saveKey, count_);
    if (output) output->text = std::to_string(count_);
    engine().log().Info(label + " started");
}

void ScenarioProbe::Update() {
    ++frames;
    // Adds one per update while the key is down, so a key held for three updates adds 3, not 1.
    if (!watchKey.empty() && Input::GetKey(watchKey)) ++curveKeys;
}

void ScenarioProbe::OnAppPause(bool paused) { engine().log().Info(label + (paused ? " paused" : " resumed")); }
void ScenarioProbe::OnAppQuit() { engine().log().Info(label + " quit"); }

void ScenarioProbe::SetCount(int c) {
    count_ = c;
    if (output) output->text = std::to_string(count_);
    if (!saveKey.empty()) engine().saves().SetInt(saveKey, count_);
}

void ScenarioProbe::Log(std::string text) { engine().log().Info(text); }
void ScenarioProbe::Warn(std::string text) { engine().log().Warning(text); }
void ScenarioProbe::Error(std::string text) { engine().log().Error(text); }
void ScenarioProbe::Event(std::string name) { Analytics::Get().LogEvent(name); }
void ScenarioProbe::EventWith(std::string name, std::string key, std::string value) {
    Analytics::Get().LogEvent(name, {{std::move(key), std::move(value)}});
}
void ScenarioProbe::OpenLink(std::string url) { engine().device().OpenLink(url); }
void ScenarioProbe::SetTimeScale(float s) { engine().time().SetScale(s); }
void ScenarioProbe::SetQuality(int level) { engine().device().qualityLevel = level; }
void ScenarioProbe::SetListenerVolume(float v) { SoundListener::SetVolume(v); }

void ScenarioProbe::ShowPanel() {
    if (panel) panel->SetActiveFlag(true);
}

void ScenarioProbe::RingLater(float seconds) {
    mode = ProbeMode::Busy;
    // Names the operation as Bind registers it, so renaming Ring means changing this string too.
    CallLater("Ring", seconds);
}

void ScenarioProbe::Ring() {
    mode = ProbeMode::Done;
    engine().log().Info("ring");
    if (output) output->text = "ring";
}

void ScenarioProbe::Quit() { engine().device().quitRequested = true; }

void ScenarioProbe::ShowClock() {
    if (output) output->text = FormatDeviceDateTime(engine().device().localClockSeconds);
}

void ScenarioProbe::Roll(int sides) {
    const int n = engine().random().Range(0, sides);
    if (output) output->text = std::to_string(n);
    engine().log().Info("rolled " + std::to_string(n));
}

void ScenarioProbe::LogMemory() { engine().log().Info("memory " + std::to_string(engine().device().memoryMB) + " MB"); }

TQ_REGISTER(ScenarioProbe);
TQ_REGISTER(ProbeEntry);
TQ_REGISTER(ProbeRules);

}  // namespace tq
