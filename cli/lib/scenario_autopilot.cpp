// Scenario command for the level autopilot: `autopilot on` hands every level played from then on
// to the autopilot (the one running now, and those of later app starts in the same script);
// `autopilot off` gives the car back with its inputs released.
//
//   autopilot on
//   wait-until active /Canvas/Complete true timeout 120
#include "cli/lib/scenario.h"
#include "gameplay/level_autopilot.h"

namespace tq::scenario {

namespace {

struct AutopilotSwitch {
    bool on = false;
};

const bool registered = [] {
    RegisterCommand("autopilot", "autopilot on|off", [](Args& a) -> Step {
        const bool on = a.OneOf("on|off", {"on", "off"}) == "on";
        a.End();
        return [on](Runtime& rt) {
            rt.session().Service<AutopilotSwitch>().on = on;
            LevelAutopilot::Engage(on);
            return Outcome::Pass();
        };
    });
    GameSession::AddStartHook("autopilot", [](GameSession& s) {
        if (s.Service<AutopilotSwitch>().on) LevelAutopilot::Engage(true);
    });
    return true;
}();

}  // namespace

}  // namespace tq::scenario
