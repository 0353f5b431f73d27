// Scenario commands that steer the simulated services and check what they show:
//   ads FORMAT fill|no-fill|error|empty
//   ads FORMAT on-show reward|close-early|fail-open      (video formats: completed|skipped|unknown|fail)
//   ads FORMAT event paid|impression|clicked|opened
//   ads adapters N [not-ready M]     ads latency SECONDS     ads display SECONDS
//   ads close                        ads video init-fail
//   remote deps available|unavailable
//   remote fetch success|failed|throttled|pending
//   remote fetch-task completed|cancelled|faulted
//   remote fetch-status success|failure-error|failure-throttled|failure-other|pending|other
//   remote value KEY VALUE           remote push KEY VALUE            remote push-error CODE
//   remote network                   fetches end as the network has them again, after a forced one
//   network online|offline
//   ads reward-after-close on|off    a rewarded ad pays when its screen has closed, not before
//   expect ad FORMAT shown [count N]     expect ad FORMAT visible true|false
//   expect notification count N          expect notification "TEXT"
//   expect notification at "DATE TIME"   expect notification channel ID     expect notification title TEXT
#include "cli/lib/scenario.h"
#include "platform/ads/ad_network.h"
#include "platform/ads/video_network.h"
#include "platform/notifications/notifications.h"
#include "platform/remote_config/remote_config.h"
#include "cli/lib/services_session.h"

namespace {

using namespace tq::scenario;
namespace ads = tq::ads;
namespace remote = tq::remote;

// Shown both in the error for an unknown format and in the usage text of `ads`, so the two agree.
// It is text only: ParseFormat decides what is accepted, so a new format has to be added in both
// places.
constexpr const char* kFormats =
    "banner-left|banner-right|banner-medium|interstitial|rewarded|rewarded-interstitial|app-open|video|rewarded-video";

// Shared by the `ads` command and `expect ad`. The code relies on Fail not returning: after a
// failed parse f has no value to hand back, and AdsFormatCommand likewise ends in a Fail with no
// return after it.
ads::Format ReadFormat(Args& a) {
    const std::string word = a.Word("FORMAT");
    ads::Format f;
    if (!ads::ParseFormat(word, f)) a.Fail("unknown ad format \"" + word + "\" (" + kFormats + ")");
    return f;
}

// Reads and checks the words first, then returns a step that acts only when it is run. A misspelt
// word therefore fails before anything in the session is touched. The step captures its values by
// copy, because the locals it was built from are gone by the time it runs.
Step AdsFormatCommand(Args& a) {
    const ads::Format f = ReadFormat(a);
    // The word is tried as a fill first, and only if that fails is it compared with `on-show` and
    // `event`. The variable fill is used only in the branch where ParseFill succeeded.
    const std::string what = a.Word("fill|no-fill|error|empty|on-show|event");
    ads::Fill fill;
    if (ads::ParseFill(what, fill)) {
        a.End();
        return [f, fill](Runtime& rt) {
            // Settings made through ServicesOf belong to the session and stay in force over app
            // starts, while steps that go through rt.engine() act on the app that is running now.
            ServicesOf(rt.session()).ads->SetFill(f, fill);
            return Outcome::Pass();
        };
    }
    if (what == "on-show") {
        // The outcomes depend on the format, so both the prompt and the error ask for the choices
        // of f. A word that suits a video format can thus be refused for a banner or an
        // interstitial.
        const std::string text = a.Word(ads::ShowOutcomeChoices(f));
        ads::ShowOutcome o;
        if (!ads::ParseShowOutcome(f, text, o))
            a.Fail("\"" + text + "\" is not an outcome of " + ads::FormatName(f) + " (" + ads::ShowOutcomeChoices(f) + ")");
        a.End();
        return [f, o](Runtime& rt) {
            ServicesOf(rt.session()).ads->SetOnShow(f, o);
            return Outcome::Pass();
        };
    }
    if (what == "event") {
        // An event is not a setting: it is raised at once in the running engine's network. That
        // can be refused, and the reason left in error then becomes the failure of the step.
        const std::string event = a.OneOf("paid|impression|clicked|opened", {"paid", "impression", "clicked", "opened"});
        a.End();
        return [f, event](Runtime& rt) {
            std::string error;
            // Video formats live in a network of their own, so the format decides which of the two
            // receives the event.
            const bool ok = ads::IsVideo(f) ? ads::VideoNetwork::Of(rt.engine()).RaiseEvent(f, event, error)
                                            : ads::AdNetwork::Of(rt.engine()).RaiseEvent(f, event, error);
            return ok ? Outcome::Pass() : Outcome::Fail(error);
        };
    }
    a.Fail("expected fill|no-fill|error|empty, on-show or event after the format, got \"" + what + "\"");
}

// Turns a status word into the pair that ForceFetchStatus takes. The reason carries information
// only for a failure and is Unknown otherwise: `failure-other` gives Failure with Unknown, `other`
// gives Other with Unknown. The last line takes whatever is left, so callers limit the words
// beforehand and only `other` gets that far.
std::pair<remote::LastFetchStatus, remote::FetchFailureReason> ParseStatus(const std::string& s) {
    using S = remote::LastFetchStatus;
    using R = remote::FetchFailureReason;
    if (s == "success") return {S::Success, R::Unknown};
    if (s == "failure-error") return {S::Failure, R::Error};
    if (s == "failure-throttled") return {S::Failure, R::Throttled};
    if (s == "failure-other") return {S::Failure, R::Unknown};
    if (s == "pending") return {S::Pending, R::Unknown};
    return {S::Other, R::Unknown};
}

// Completed is the fall-through, so the caller has to restrict the words before calling; a new
// task word needs a line here or it would count as completed.
remote::TaskState ParseTask(const std::string& s) {
    if (s == "cancelled") return remote::TaskState::Cancelled;
    if (s == "faulted") return remote::TaskState::Faulted;
    return remote::TaskState::Completed;
}

// Registration is a side effect of initialising this constant: nothing calls it by name, and the
// value true is there only to give the constant something to hold. The commands exist only in a
// program that links this file in.
const bool registered = [] {
    // The word after `ads` is a format here, but `adapters`, `latency`, `display`, `close`,
    // `video` and `reward-after-close` also begin commands of their own. `video` is both, so `ads
    // video init-fail` shares its first two words with `ads video fill`.
    RegisterCommand("ads", std::string("ads FORMAT fill|no-fill|error|empty|on-show OUTCOME|event EVENT (FORMAT: ") + kFormats + ")",
                    AdsFormatCommand);
    RegisterCommand("ads adapters", "ads adapters N [not-ready M]", [](Args& a) -> Step {
        const int n = static_cast<int>(a.Int("N", 0, 1000));
        int notReady = 0;
        // N is the upper bound for M, so no more adapters can be unready than there are: `ads
        // adapters 3 not-ready 4` is refused. Without the option M stays 0 and all are ready.
        if (a.Accept("not-ready")) notReady = static_cast<int>(a.Int("M", 0, n));
        a.End();
        return [n, notReady](Runtime& rt) {
            ServicesOf(rt.session()).ads->SetAdapters(n, notReady);
            return Outcome::Pass();
        };
    });
    RegisterCommand("ads latency", "ads latency SECONDS", [](Args& a) -> Step {
        const double s = a.Number("SECONDS");
        // Number is given no range, unlike Int, so a negative time is turned away by hand. Zero is
        // allowed.
        if (s < 0) a.Fail("SECONDS must be 0 or more");
        a.End();
        return [s](Runtime& rt) {
            ServicesOf(rt.session()).ads->SetLatency(s);
            return Outcome::Pass();
        };
    });
    RegisterCommand("ads display", "ads display SECONDS", [](Args& a) -> Step {
        const double s = a.Number("SECONDS");
        // The same bound as for latency: 0 passes and -0.5 is refused while the words are read.
        if (s < 0) a.Fail("SECONDS must be 0 or more");
        a.End();
        return [s](Runtime& rt) {
            ServicesOf(rt.session()).ads->SetDisplay(s);
            return Outcome::Pass();
        };
    });
    RegisterCommand("ads close", "ads close", [](Args& a) -> Step {
        a.End();
        return [](Runtime& rt) {
            // CloseScreen reports whether it closed anything, so a script that closes an ad which
            // never came up fails here instead of going on unnoticed.
            return ads::AdNetwork::Of(rt.engine()).CloseScreen() ? Outcome::Pass() : Outcome::Fail("no full-screen ad is on screen");
        };
    });
    RegisterCommand("ads video init-fail", "ads video init-fail", [](Args& a) -> Step {
        a.End();
        return [](Runtime& rt) {
            // The switch goes one way: no command in this table sets it back to false.
            ServicesOf(rt.session()).ads->SetVideoInitFails(true);
            return Outcome::Pass();
        };
    });

    RegisterCommand("remote deps", "remote deps available|unavailable", [](Args& a) -> Step {
        // Two words map onto a wider status type, and `unavailable` always becomes
        // UnavailableOther.
        const bool ok = a.OneOf("available|unavailable", {"available", "unavailable"}) == "available";
        a.End();
        return [ok](Runtime& rt) {
            ServicesOf(rt.session()).remote->SetDependencies(ok ? remote::DependencyStatus::Available
                                                                : remote::DependencyStatus::UnavailableOther);
            return Outcome::Pass();
        };
    });
    // Sets both halves of a fetch result from one word, the state of the task and the status read
    // afterwards, so that they agree. `throttled` gives Faulted with Failure and Throttled;
    // `pending` gives Completed with Pending and Unknown, so there only the status tells that
    // nothing has arrived.
    RegisterCommand("remote fetch", "remote fetch success|failed|throttled|pending", [](Args& a) -> Step {
        const std::string s = a.OneOf("success|failed|throttled|pending", {"success", "failed", "throttled", "pending"});
        a.End();
        const remote::TaskState task = s == "failed" || s == "throttled" ? remote::TaskState::Faulted : remote::TaskState::Completed;
        // ParseStatus does not know the short words `failed` and `throttled` and would answer
        // Other for them, so they are translated first. `success` and `pending` are spelt alike in
        // both commands and pass through.
        const auto status = ParseStatus(s == "failed" ? "failure-error" : s == "throttled" ? "failure-throttled" : s);
        return [task, status](Runtime& rt) {
            auto& c = *ServicesOf(rt.session()).remote;
            c.ForceFetchTask(task);
            c.ForceFetchStatus(status.first, status.second);
            return Outcome::Pass();
        };
    });
    // Forces the task alone and leaves the status as it was, which allows pairs that `remote
    // fetch` cannot make, such as a cancelled task.
    RegisterCommand("remote fetch-task", "remote fetch-task completed|cancelled|faulted", [](Args& a) -> Step {
        const auto task = ParseTask(a.OneOf("completed|cancelled|faulted", {"completed", "cancelled", "faulted"}));
        a.End();
        return [task](Runtime& rt) {
            ServicesOf(rt.session()).remote->ForceFetchTask(task);
            return Outcome::Pass();
        };
    });
    // The other half on its own: the status and its reason change, the task state does not.
    RegisterCommand("remote fetch-status",
                    "remote fetch-status success|failure-error|failure-throttled|failure-other|pending|other", [](Args& a) -> Step {
                        const auto status = ParseStatus(a.OneOf("success|failure-error|failure-throttled|failure-other|pending|other",
                                                                {"success", "failure-error", "failure-throttled", "failure-other",
                                                                 "pending", "other"}));
                        a.End();
                        return [status](Runtime& rt) {
                            ServicesOf(rt.session()).remote->ForceFetchStatus(status.first, status.second);
                            return Outcome::Pass();
                        };
                    });
    RegisterCommand("remote value", "remote value KEY VALUE", [](Args& a) -> Step {
        const std::string key = a.Text("KEY");
        const std::string value = a.Text("VALUE");
        a.End();
        return [key, value](Runtime& rt) {
            // The value is placed on the session's simulated server, whereas `remote push` below
            // hands its value directly to the running engine's RemoteConfig.
            ServicesOf(rt.session()).remote->SetServerValue(key, value);
            return Outcome::Pass();
        };
    });
    RegisterCommand("remote push", "remote push KEY VALUE", [](Args& a) -> Step {
        const std::string key = a.Text("KEY");
        const std::string value = a.Text("VALUE");
        a.End();
        return [key, value](Runtime& rt) {
            remote::RemoteConfig::Of(rt.engine()).Push(key, value);
            return Outcome::Pass();
        };
    });
    RegisterCommand("remote push-error", "remote push-error CODE", [](Args& a) -> Step {
        // Negative codes are allowed, and the bounds keep the number well inside an int, so the
        // cast loses nothing.
        const int code = static_cast<int>(a.Int("CODE", -1000000, 1000000));
        a.End();
        return [code](Runtime& rt) {
            remote::RemoteConfig::Of(rt.engine()).PushError(code);
            return Outcome::Pass();
        };
    });
    RegisterCommand("remote network", "remote network", [](Args& a) -> Step {
        a.End();
        return [](Runtime& rt) {
            ServicesOf(rt.session()).remote->ClearForcedFetch();
            return Outcome::Pass();
        };
    });
    RegisterCommand("ads reward-after-close", "ads reward-after-close on|off", [](Args& a) -> Step {
        const bool after = a.OneOf("on|off", {"on", "off"}) == "on";
        a.End();
        return [after](Runtime& rt) {
            ServicesOf(rt.session()).ads->SetRewardAfterClose(after);
            return Outcome::Pass();
        };
    });
    RegisterCommand("network", "network online|offline", [](Args& a) -> Step {
        const bool online = a.OneOf("online|offline", {"online", "offline"}) == "online";
        a.End();
        return [online](Runtime& rt) {
            // Written to the engine's device rather than to the ads or remote control, so it is
            // one flag for the whole engine and not a setting of a single service.
            rt.engine().device().internetReachable = online;
            return Outcome::Pass();
        };
    });

    // Builds a condition instead of a step: it changes nothing, and when it does not hold it
    // returns a Mismatch with what was wanted first and what was found second.
    RegisterExpect("ad", "expect ad FORMAT shown [count N] | expect ad FORMAT visible true|false", [](Args& a) -> Condition {
        const ads::Format f = ReadFormat(a);
        const std::string what = a.OneOf("shown|visible", {"shown", "visible"});
        if (what == "shown") {
            // -1 means that no count was given, and a given one starts at 0, so the two cannot be
            // confused. Plain `shown` passes from one showing upwards, while `shown count 0`
            // passes only if the ad never appeared.
            long long count = -1;
            if (a.Accept("count")) count = a.Int("N", 0);
            a.End();
            return [f, count](Runtime& rt) {
                const int n = ServicesOf(rt.session()).ads->ShownCount(f);
                const std::string name = ads::FormatName(f);
                if (count < 0) return n > 0 ? Outcome::Pass() : Outcome::Mismatch(name + " shown", name + " never shown");
                return n == count ? Outcome::Pass()
                                  : Outcome::Mismatch(name + " shown " + std::to_string(count) + " time(s)",
                                                      "shown " + std::to_string(n) + " time(s)");
            };
        }
        const bool want = a.Bool("true|false");
        a.End();
        return [f, want](Runtime& rt) {
            auto& network = ads::AdNetwork::Of(rt.engine());
            // Each banner is asked for its own visibility, but the other formats share one screen.
            // Such an ad is visible only while the screen is up and holds that very format: with
            // an interstitial up, `rewarded` is not visible. ScreenFormat is asked only once
            // ScreenUp has said yes.
            const bool visible = ads::IsBanner(f) ? network.BannerVisible(f) : network.ScreenUp() && network.ScreenFormat() == f;
            if (visible == want) return Outcome::Pass();
            std::string actual = visible ? "visible" : "not visible";
            if (ads::IsBanner(f)) {
                auto view = network.LatestBanner(f);
                // The first stage that fails names the cause. The test for no view has to come
                // first because the others dereference it. The number of load requests tells an ad
                // that was never asked for from one still waiting, and the last case serves a
                // script that wanted the banner gone.
                actual = !view               ? "never created"
                         : view->destroyed() ? "destroyed"
                         : !view->loaded()   ? "not loaded (" + std::to_string(view->loadRequests()) + " load request(s))"
                         : view->hidden()    ? "hidden"
                                             : "visible at " + std::string(ads::AdPositionName(view->position()));
            }
            return Outcome::Mismatch(std::string(ads::FormatName(f)) + (want ? " visible" : " not visible"), actual);
        };
    });
    RegisterExpect("notification",
                   "expect notification count N | \"TEXT\" | at \"DATE TIME\" | channel ID | title TEXT", [](Args& a) -> Condition {
        // Peeking leaves the word in place, so when it is none of these three it can still be read
        // below as `count` or as the text itself.
        if (a.PeekWord("at") || a.PeekWord("channel") || a.PeekWord("title")) {
            const std::string what = a.Word("at|channel|title");
            const std::string want = a.Text(what == "at" ? "DATE TIME" : what == "channel" ? "ID" : "TEXT");
            double when = 0;
            // The time is parsed along with the words, so a badly written one fails before the
            // condition is ever checked. For `channel` and `title`, when stays 0 and is not used.
            if (what == "at" && !tq::ParseDeviceDateTime(want, when))
                a.Fail("expected a time \"M/d/yyyy h:mm:ss AM|PM\" or \"YYYY-MM-DD HH:MM:SS\", got \"" + want + "\"");
            a.End();
            return [what, want, when](Runtime& rt) {
                // The list is read through the engine's store at each check, so the condition sees
                // what is scheduled at that moment, not when the script was read.
                const auto scheduled = tq::notifications::NotificationCenter(rt.engine().store()).Scheduled();
                std::string seen;
                // The first match ends the search; each miss is added to seen, so a mismatch lists
                // all that was scheduled. With `at` and a time of 100, a fire time of 100.7
                // matches and 101 does not.
                for (const auto& n : scheduled) {
                    // "at" names a second, as a clock shows it: any fire time within it.
                    const bool match = what == "at"        ? n.FireTime >= when && n.FireTime < when + 1
                                       : what == "channel" ? n.ChannelId == want
                                                           : n.Title == want;
                    if (match) return Outcome::Pass();
                    seen += (seen.empty() ? "" : "; ") + ("\"" + n.Title + "\" at " + tq::FormatDeviceDateTime(n.FireTime) +
                                                          " on channel \"" + n.ChannelId + "\"");
                }
                // The wanted time is written again in the device's form, so it reads like the
                // times in the list whichever of the two notations the script used.
                const std::string shown = what == "at" ? tq::FormatDeviceDateTime(when) : want;
                return Outcome::Mismatch("a notification " + (what == "at" ? std::string("at ") : what + " ") + "\"" + shown + "\"",
                                         seen.empty() ? "none scheduled" : seen);
            };
        }
        if (a.Accept("count")) {
            const long long n = a.Int("N", 0);
            a.End();
            return [n](Runtime& rt) {
                const auto scheduled = tq::notifications::NotificationCenter(rt.engine().store()).Scheduled();
                // The size is made signed to match n, which avoids comparing signed with unsigned.
                return static_cast<long long>(scheduled.size()) == n
                           ? Outcome::Pass()
                           : Outcome::Mismatch(std::to_string(n) + " scheduled", std::to_string(scheduled.size()) + " scheduled");
            };
        }
        const std::string text = a.Text("TEXT");
        a.End();
        return [text](Runtime& rt) {
            const auto scheduled = tq::notifications::NotificationCenter(rt.engine().store()).Scheduled();
            std::string seen;
            for (const auto& n : scheduled) {
                // Either field may match, but only as a whole and in the same case. The list for a
                // mismatch shows the texts alone.
                if (n.Text == text || n.Title == text) return Outcome::Pass();
                seen += (seen.empty() ? "\"" : ", \"") + n.Text + "\"";
            }
            return Outcome::Mismatch("a notification \"" + text + "\"", seen.empty() ? "none scheduled" : seen);
        };
    });
    return true;
}();

}  // namespace
