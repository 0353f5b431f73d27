/*
 * Holds the settings that decide how each ad format fills and how showing it ends, along with
 * timing, adapter counts and a tally of shown ads. The parse and name functions translate between
 * enum values and the texts of the settings file, and LoadSettings uses them to check a file
 * before any of it takes effect. Every getter and setter locks the one mutex for a single access,
 * so two getter calls in a row are not one snapshot. Settings changed through setters and through
 * a file end up in the same fields.
 */
#include "platform/ads/ad_control.h"

#include <nlohmann/json.hpp>

#include "platform/json_problem.h"
#include "platform/settings_file.h"

namespace tq::ads {

namespace {
// Indexed by the value of Format, so the texts must stay in the order of that enum; ParseFormat
// turns the index back into a value the same way.
constexpr const char* kFormatNames[kFormatCount] = {"banner-left",  "banner-right",          "banner-medium",
                                                    "interstitial", "rewarded",              "rewarded-interstitial",
                                                    "app-open",     "video",                 "rewarded-video"};
constexpr const char* kFillNames[] = {"fill", "no-fill", "error", "empty"};
// One table for two groups: indexes 0 to 2 are the outcomes of the formats that are not video, 3
// to 6 those of the video formats. ParseShowOutcome depends on these bounds, so an outcome added
// in the middle shifts them.
constexpr const char* kOutcomeNames[] = {"reward", "close-early", "fail-open", "completed", "skipped", "unknown", "fail"};
int Index(Format f) { return static_cast<int>(f); }
}  // namespace

const char* FormatName(Format f) { return kFormatNames[Index(f)]; }
// The match is exact, including case. On an unknown text out keeps its old value, so callers must
// test the result; the two other parsers behave the same.
bool ParseFormat(const std::string& text, Format& out) {
    for (int i = 0; i < kFormatCount; ++i)
        if (text == kFormatNames[i]) {
            out = static_cast<Format>(i);
            return true;
        }
    return false;
}
bool IsBanner(Format f) { return f == Format::BannerLeft || f == Format::BannerRight || f == Format::BannerMedium; }
bool IsVideo(Format f) { return f == Format::Video || f == Format::RewardedVideo; }

const char* FillName(Fill f) { return kFillNames[static_cast<int>(f)]; }
bool ParseFill(const std::string& text, Fill& out) {
    for (int i = 0; i < 4; ++i)
        if (text == kFillNames[i]) {
            out = static_cast<Fill>(i);
            return true;
        }
    return false;
}

const char* ShowOutcomeName(ShowOutcome o) { return kOutcomeNames[static_cast<int>(o)]; }
// Used for error messages. The list has to agree with the index ranges in ParseShowOutcome.
const char* ShowOutcomeChoices(Format f) { return IsVideo(f) ? "completed|skipped|unknown|fail" : "reward|close-early|fail-open"; }
bool ParseShowOutcome(Format f, const std::string& text, ShowOutcome& out) {
    // Limits the search to the format's own group, so "completed" is found for a video format
    // (index 3) but refused for a banner, which stops at index 2.
    const int first = IsVideo(f) ? 3 : 0, last = IsVideo(f) ? 6 : 2;
    for (int i = first; i <= last; ++i)
        if (text == kOutcomeNames[i]) {
            out = static_cast<ShowOutcome>(i);
            return true;
        }
    return false;
}

Fill AdControl::GetFill(Format f) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fill_[Index(f)];
}
void AdControl::SetFill(Format f, Fill fill) {
    std::lock_guard<std::mutex> lock(mutex_);
    fill_[Index(f)] = fill;
}
ShowOutcome AdControl::GetOnShow(Format f) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return onShow_[Index(f)];
}
void AdControl::SetOnShow(Format f, ShowOutcome o) {
    ShowOutcome check;
    // Goes through the name and back to test whether the outcome belongs to the format's group.
    // One that does not is dropped without notice and the earlier outcome stays. No member is
    // touched here, so the lock can wait.
    if (!ParseShowOutcome(f, ShowOutcomeName(o), check)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    onShow_[Index(f)] = o;
}
double AdControl::Latency() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return latency_;
}
void AdControl::SetLatency(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A negative time is stored as 0, whereas LoadSettings refuses a file that holds one.
    latency_ = seconds < 0 ? 0 : seconds;
}
double AdControl::Display() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return display_;
}
void AdControl::SetDisplay(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    display_ = seconds < 0 ? 0 : seconds;
}
int AdControl::Adapters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return adapters_;
}
int AdControl::NotReadyAdapters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return notReady_;
}
// Keeps 0 <= notReady_ <= adapters_. The total is set first because the second value is limited by
// it: a call with 3 and 5 stores 3 and 3, one with -1 and 2 stores 0 and 0.
void AdControl::SetAdapters(int count, int notReady) {
    std::lock_guard<std::mutex> lock(mutex_);
    adapters_ = count < 0 ? 0 : count;
    notReady_ = notReady < 0 ? 0 : (notReady > adapters_ ? adapters_ : notReady);
}
bool AdControl::VideoInitFails() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return videoInitFails_;
}
void AdControl::SetVideoInitFails(bool fails) {
    std::lock_guard<std::mutex> lock(mutex_);
    videoInitFails_ = fails;
}
bool AdControl::RewardAfterClose() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rewardAfterClose_;
}
void AdControl::SetRewardAfterClose(bool after) {
    std::lock_guard<std::mutex> lock(mutex_);
    rewardAfterClose_ = after;
}
// The tally is not a setting; LoadSettings neither reads nor resets it.
void AdControl::CountShown(Format f) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++shown_[Index(f)];
}
int AdControl::ShownCount(Format f) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_[Index(f)];
}

// Returns false with the reason in error, and then no setting has changed. A key absent from the
// file keeps its current value, because the checks work on a copy of the present settings.
bool AdControl::LoadSettings(const std::string& path, std::string& error) {
    std::string text;
    if (!ReadSettingsFile(path, text, error)) return false;
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        error = path + ": not valid JSON: " + JsonProblem(e);
        return false;
    }
    if (!j.is_object()) {
        error = path + ": expected an object at the top";
        return false;
    }
    // Read everything first; apply only when all of it is valid.
    AdControl next;
    {
        // The object holds a std::mutex and so cannot be copied whole. A new setting has to be
        // added to this list and to the one at the end, or loading a file would not carry it over.
        // The lock is released before the checks begin.
        std::lock_guard<std::mutex> lock(mutex_);
        next.fill_ = fill_;
        next.onShow_ = onShow_;
        next.latency_ = latency_;
        next.display_ = display_;
        next.adapters_ = adapters_;
        next.notReady_ = notReady_;
        next.videoInitFails_ = videoInitFails_;
        next.rewardAfterClose_ = rewardAfterClose_;
    }
    // Always returns false, so a check can report its error and leave in one return statement.
    auto fail = [&](const std::string& field, const std::string& what) {
        error = path + ": " + field + ": " + what;
        return false;
    };
    // A missing key counts as success and leaves out alone. The type is tested before the value is
    // read, since get throws on a wrong type and the try block above covers only the parse.
    auto seconds = [&](const char* key, double& out) {
        if (!j.contains(key)) return true;
        const auto& v = j[key];
        if (!v.is_number() || v.get<double>() < 0) return fail(key, "expected a number of seconds, 0 or more, got " + v.dump());
        out = v.get<double>();
        return true;
    };
    auto count = [&](const char* key, int& out) {
        if (!j.contains(key)) return true;
        const auto& v = j[key];
        // The range is tested as long long before the value is narrowed to int, so 5000000000 is
        // refused instead of wrapping. A value written as 3.0 is refused as well, because the
        // library holds it as a floating-point number.
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 1000)
            return fail(key, "expected a whole number 0 to 1000, got " + v.dump());
        out = v.get<int>();
        return true;
    };
    // A misspelled key is reported instead of being ignored. A new setting needs its name in this
    // list as well as its own reading step.
    for (auto it = j.begin(); it != j.end(); ++it) {
        static const char* known[] = {"latency", "display", "adapters", "notReadyAdapters", "videoInitFail", "rewardAfterClose", "formats"};
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) return fail(it.key(), "unknown setting");
    }
    if (!seconds("latency", next.latency_) || !seconds("display", next.display_)) return false;
    if (!count("adapters", next.adapters_) || !count("notReadyAdapters", next.notReady_)) return false;
    // Compares the values that would result, not just those in the file: if 2 adapters are not
    // ready now, a file with only "adapters": 1 is refused. SetAdapters would lower the number
    // instead.
    if (next.notReady_ > next.adapters_) return fail("notReadyAdapters", "is more than adapters");
    if (j.contains("videoInitFail")) {
        if (!j["videoInitFail"].is_boolean()) return fail("videoInitFail", "expected true or false, got " + j["videoInitFail"].dump());
        next.videoInitFails_ = j["videoInitFail"].get<bool>();
    }
    if (j.contains("rewardAfterClose")) {
        if (!j["rewardAfterClose"].is_boolean())
            return fail("rewardAfterClose", "expected true or false, got " + j["rewardAfterClose"].dump());
        next.rewardAfterClose_ = j["rewardAfterClose"].get<bool>();
    }
    if (j.contains("formats")) {
        const auto& formats = j["formats"];
        if (!formats.is_object()) return fail("formats", "expected an object");
        for (auto it = formats.begin(); it != formats.end(); ++it) {
            Format f;
            const std::string field = "formats." + it.key();
            // f has no value until ParseFormat succeeds, so this test must come before its use as
            // an index below.
            if (!ParseFormat(it.key(), f)) return fail(field, "unknown format");
            if (!it->is_object()) return fail(field, "expected an object");
            for (auto kv = it->begin(); kv != it->end(); ++kv) {
                const std::string sub = field + "." + kv.key();
                if (!kv->is_string()) return fail(sub, "expected a text, got " + kv->dump());
                const std::string text = kv->get<std::string>();
                if (kv.key() == "fill") {
                    if (!ParseFill(text, next.fill_[Index(f)])) return fail(sub, "expected fill|no-fill|error|empty, got \"" + text + "\"");
                } else if (kv.key() == "onShow") {
                    // The allowed texts depend on the format: "reward" is accepted under
                    // "rewarded" but refused under "rewarded-video".
                    if (!ParseShowOutcome(f, text, next.onShow_[Index(f)]))
                        return fail(sub, std::string("expected ") + ShowOutcomeChoices(f) + ", got \"" + text + "\"");
                } else {
                    return fail(sub, "unknown setting (fill and onShow are known)");
                }
            }
        }
    }
    // Reached only when the whole file is valid. All fields are written under one lock, so a
    // getter called meanwhile waits until the new settings are complete.
    std::lock_guard<std::mutex> lock(mutex_);
    fill_ = next.fill_;
    onShow_ = next.onShow_;
    latency_ = next.latency_;
    display_ = next.display_;
    adapters_ = next.adapters_;
    notReady_ = next.notReady_;
    videoInitFails_ = next.videoInitFails_;
    rewardAfterClose_ = next.rewardAfterClose_;
    return true;
}

}  // namespace tq::ads
