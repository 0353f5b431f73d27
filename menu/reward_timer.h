#pragma once
// The seven-day daily reward calendar of the menu's daily reward panel: one claim button per day,
// opened at most once per 24 hours on the device's wall clock, paying coins on five days and a car
// on two, starting over after the seventh claim. It also makes the one first-run attempt to show an
// app-open ad.
//
// Stored: "LastClaimed" (the last claim time in the device's date and time text), "lastClaimedDay"
// (0..6), "clicked" (1 once the day's button was opened), "Day0".."Day6", "AppOpenFirstTime". A
// stored time that does not read counts as no claim yet (and is logged).
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"

class AdsManager;

class RewardTimer : public tq::Component {
public:
    TQ_TYPE_NAME("RewardTimer")

    static constexpr int kDays = 7;
    static constexpr float kDaySeconds = 86400;

    static tq::Ref<RewardTimer> Instance;

    tq::Ref<tq::Canvas> rewardPanel;
    tq::Ref<tq::SceneObject> congratesPanel;
    tq::SoundClipRef claimSoundClip;
    std::vector<tq::Ref<tq::SceneObject>> ClaimBtns;
    std::vector<tq::Ref<tq::SceneObject>> aCTIVATEDrEWARDiMG;
    std::vector<tq::Ref<tq::SceneObject>> Claimed;
    float timeRemaining = 0;
    tq::Ref<tq::Text> timeText;
    // Device local clock, seconds since 1970-01-01 00:00:00 local time.
    double currentDate = 0, LastClaimed = 0, oldDate = 0;
    tq::Ref<tq::SceneObject> Cash, Car2, Car7;
    tq::Ref<AdsManager> handler;

    // The earliest representable time (1 January of year 1): no claim yet.
    static double EarliestDate();

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnPhysicsStep() override;

    void ClaimReward(int i);
    void back();
    void ClaimedCheck(int x);
    void DisplayTime(float seconds);
    void Check();
    void ClaimedRewardDays();
    void activeCalimedOnes();
    void LoadAD();

    // "HH:MM:SS" with the hours taken modulo 48.
    static std::string FormatCountdown(float seconds);

    static void Bind(tq::ClassBinder<RewardTimer>& b);

private:
    static void SetShown(const std::vector<tq::Ref<tq::SceneObject>>& list, int index, bool shown);
    void PayReward(int day);
    // "lastClaimedDay", read as 0 when it is outside 0..6 (the error logged once per scene).
    int LastClaimedDay();
    bool dayWarned_ = false;
};
