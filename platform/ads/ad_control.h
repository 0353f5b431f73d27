#pragma once
// How the simulated ad networks behave: per format, whether a load fills and what happens when the
// ad is shown; the answer latency and the time a full-screen ad stays up; the mediation adapters
// reported at initialisation; whether the video network's initialisation fails. Set by the data
// directory's settings file (ads.json) or by script, and kept across app starts of one session.
// Every member is safe to use from any thread (the networks' threads read it).
#include <array>
#include <mutex>
#include <string>

namespace tq::ads {

enum class Format {
    BannerLeft,
    BannerRight,
    BannerMedium,
    Interstitial,
    Rewarded,
    RewardedInterstitial,
    AppOpen,
    Video,
    RewardedVideo,
};
constexpr int kFormatCount = 9;
// "banner-left", "banner-right", "banner-medium", "interstitial", "rewarded",
// "rewarded-interstitial", "app-open", "video", "rewarded-video".
const char* FormatName(Format f);
bool ParseFormat(const std::string& text, Format& out);
bool IsBanner(Format f);
bool IsVideo(Format f);

// What a load request gets back: an ad, no fill (an error saying so), a load error, or neither an
// ad nor an error.
enum class Fill { Fill, NoFill, Error, Empty };
const char* FillName(Fill f);  // "fill", "no-fill", "error", "empty"
bool ParseFill(const std::string& text, Fill& out);

// What happens when a shown ad is up. Ad network formats: watched to the end (the reward earned),
// closed early by the player (no reward), failed to open. Video placements: completed, skipped,
// unknown, failed to show.
enum class ShowOutcome { Reward, CloseEarly, FailOpen, Completed, Skipped, Unknown, Fail };
const char* ShowOutcomeName(ShowOutcome o);
// The outcomes allowed for a format: "reward|close-early|fail-open", video "completed|skipped|unknown|fail".
bool ParseShowOutcome(Format f, const std::string& text, ShowOutcome& out);
const char* ShowOutcomeChoices(Format f);

class AdControl {
public:
    static constexpr double kDefaultLatency = 1.0;  // real seconds from request to answer
    static constexpr double kDefaultDisplay = 5.0;  // real seconds a full-screen ad stays up

    Fill GetFill(Format f) const;
    void SetFill(Format f, Fill fill);
    ShowOutcome GetOnShow(Format f) const;
    void SetOnShow(Format f, ShowOutcome o);  // ignored when the outcome does not suit the format
    double Latency() const;
    void SetLatency(double seconds);
    double Display() const;
    void SetDisplay(double seconds);
    int Adapters() const;
    int NotReadyAdapters() const;
    void SetAdapters(int count, int notReady);
    bool VideoInitFails() const;
    void SetVideoInitFails(bool fails);
    // Some mediated networks report the earned reward only after the ad has closed.
    bool RewardAfterClose() const;
    void SetRewardAfterClose(bool after);

    // How often each format was shown (opened on screen) in this session.
    void CountShown(Format f);
    int ShownCount(Format f) const;

    // Reads a settings file: {"latency": S, "display": S, "adapters": N, "notReadyAdapters": M,
    // "videoInitFail": bool, "rewardAfterClose": bool, "formats": {"FORMAT": {"fill": "...", "onShow": "..."}}}. Every key is
    // optional. False with `error` naming the file and the field; nothing is changed then.
    bool LoadSettings(const std::string& path, std::string& error);

private:
    mutable std::mutex mutex_;
    std::array<Fill, kFormatCount> fill_{};
    std::array<ShowOutcome, kFormatCount> onShow_{ShowOutcome::Reward, ShowOutcome::Reward, ShowOutcome::Reward,
                                                  ShowOutcome::Reward, ShowOutcome::Reward, ShowOutcome::Reward,
                                                  ShowOutcome::Reward, ShowOutcome::Completed, ShowOutcome::Completed};
    std::array<int, kFormatCount> shown_{};
    double latency_ = kDefaultLatency;
    double display_ = kDefaultDisplay;
    int adapters_ = 1;
    int notReady_ = 0;
    bool videoInitFails_ = false;
    bool rewardAfterClose_ = false;
};

}  // namespace tq::ads
