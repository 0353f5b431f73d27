/*
 * Runs the reward calendar as a small state machine kept in the save data. Check, called on the
 * first frame and on every physics step, compares the clock with oldDate and opens the next day
 * once 24 hours have passed; ClaimReward stores the claim, pays it and restarts the wait through
 * ClaimedCheck. The two are tied by "clicked": Check sets it to 1 on opening a day, and a stored
 * claim puts it back to 0. Days count from 0, so the seventh is day 6.
 */
#include "menu/reward_timer.h"

#include <fmt/format.h>

#include <cmath>

#include "app/data_manager.h"
#include "app/menu_sound_manager.h"
#include "app/number_text.h"
#include "engine/engine.h"
#include "engine/save_transaction.h"
#include "menu/ui_panel_manager.h"
#include "menu/vehicle_selection.h"
#include "services/ads_manager.h"
#include "services/app_open_ad_controller.h"

TQ_REGISTER(RewardTimer);

tq::Ref<RewardTimer> RewardTimer::Instance;

void RewardTimer::Bind(tq::ClassBinder<RewardTimer>& b) {
    b.OnePerObject();
    b.Field("rewardPanel", &RewardTimer::rewardPanel);
    b.Field("congratesPanel", &RewardTimer::congratesPanel);
    b.Field("claimSoundClip", &RewardTimer::claimSoundClip);
    b.Field("ClaimBtns", &RewardTimer::ClaimBtns);
    b.Field("aCTIVATEDrEWARDiMG", &RewardTimer::aCTIVATEDrEWARDiMG);
    b.Field("Claimed", &RewardTimer::Claimed);
    b.Field("timeRemaining", &RewardTimer::timeRemaining);
    b.Field("timeText", &RewardTimer::timeText);
    b.Field("currentDate", &RewardTimer::currentDate);
    b.Field("LastClaimed", &RewardTimer::LastClaimed);
    b.Field("oldDate", &RewardTimer::oldDate);
    b.Field("Cash", &RewardTimer::Cash);
    b.Field("Car2", &RewardTimer::Car2);
    b.Field("Car7", &RewardTimer::Car7);
    b.Field("handler", &RewardTimer::handler);
    b.Operation("ClaimReward", &RewardTimer::ClaimReward);
    b.Operation("back", &RewardTimer::back);
    b.Operation("ClaimedCheck", &RewardTimer::ClaimedCheck);
    b.Operation("DisplayTime", &RewardTimer::DisplayTime);
    b.Operation("Check", &RewardTimer::Check);
    b.Operation("ClaimedRewardDays", &RewardTimer::ClaimedRewardDays);
    b.Operation("activeCalimedOnes", &RewardTimer::activeCalimedOnes);
    b.Operation("LoadAD", &RewardTimer::LoadAD);
}

namespace {
double Now(const tq::Component& c) { return c.engine().device().localClockSeconds; }
// Save key of a day, for example "Day3" for the fourth day.
std::string DayKey(int d) { return "Day" + std::to_string(d); }
// Whole days in an elapsed time, as a time span counts them.
long long WholeDays(double seconds) { return static_cast<long long>(std::trunc(seconds / RewardTimer::kDaySeconds)); }
}  // namespace

double RewardTimer::EarliestDate() { return tq::FromLocalDateTime(tq::LocalDateTime{1, 1, 1, 0, 0, 0}); }

// Skips an index outside the list and an empty slot, so the panel's lists may be shorter than the
// week.
void RewardTimer::SetShown(const std::vector<tq::Ref<tq::SceneObject>>& list, int index, bool shown) {
    if (index < 0 || index >= static_cast<int>(list.size()) || !list[static_cast<std::size_t>(index)]) return;
    list[static_cast<std::size_t>(index)]->SetActiveFlag(shown);
}

void RewardTimer::OnCreate() {
    Instance = this;
    oldDate = EarliestDate();
}

void RewardTimer::OnFirstFrame() {
    const std::string stored = engine().saves().GetString("LastClaimed");
    // With no readable claim the elapsed time spans many centuries, so a day counts as due at once
    // and no countdown is shown.
    oldDate = EarliestDate();
    if (!stored.empty()) {
        double parsed = 0;
        if (tq::ParseDeviceDateTime(stored, parsed)) {
            oldDate = parsed;
        } else {
            engine().log().Warning("RewardTimer: the stored claim time \"LastClaimed\" " + tq::QuotedForLog(stored) +
                                   " is not a date and time; counted as no claim yet.");
        }
    }
    // Has to follow the restoring of oldDate, or a claim made an hour ago would look more than a
    // day old and the next day would open early. ClaimedRewardDays comes after it because Check
    // may just have moved "lastClaimedDay" on.
    Check();
    ClaimedRewardDays();
    activeCalimedOnes();
    LoadAD();
}

void RewardTimer::OnPhysicsStep() { Check(); }

// The stored number has two meanings: after a claim it is the day just claimed, and after Check
// has opened a day it is that open day.
int RewardTimer::LastClaimedDay() {
    static const std::string kKey = "lastClaimedDay";
    const int day = engine().saves().GetInt(kKey);
    if (day >= 0 && day < kDays) return day;
    // No claim writes such a day: the calendar goes on from day 0, and the value stays stored
    // until a claim or the daily check writes a day of its own.
    if (!dayWarned_)
        engine().log().Error("RewardTimer: the stored \"lastClaimedDay\" " + std::to_string(day) + " is not a day of 0 to " +
                             std::to_string(kDays - 1) + "; counted as day 0");
    dayWarned_ = true;
    return 0;
}

void RewardTimer::Check() {
    currentDate = Now(*this);
    const double elapsed = currentDate - oldDate;
    // A claim 3600 seconds ago leaves 82800; less the frame time, the text reads 22:59:59.
    timeRemaining = static_cast<float>(kDaySeconds - elapsed);
    if (timeRemaining > 0) {
        timeRemaining -= engine().time().FrameTime();
        DisplayTime(timeRemaining);
    }
    // Runs every physics step: each stored value is read once, and only when it is used.
    static const std::string kDay0 = "Day0", kClicked = "clicked";
    const bool newDayDue = WholeDays(elapsed) >= 1;
    const int lastDay = LastClaimedDay();
    int day = lastDay;
    // "Day0" at 1 means the week is under way, so the day to open is the one after the stored day.
    if (newDayDue && engine().saves().GetInt(kDay0) == 1) {
        timeRemaining = 0;
        // Without this mark the day would move on at every physics step. Example: day 2 is
        // claimed, and 24 hours later this stores day 3 and sets "clicked"; the next step finds
        // the mark and leaves day 3 open until it is claimed.
        if (engine().saves().GetInt(kClicked) != 1) {
            const tq::SaveTransaction tx(engine().SharedStore());  // the new day and its once-per-claim mark together
            const int next = lastDay + 1;
            engine().saves().SetInt("lastClaimedDay", next);
            if (next <= 6) {
                SetShown(ClaimBtns, next, true);
                SetShown(aCTIVATEDrEWARDiMG, next, true);
            }
            engine().saves().SetInt(kClicked, 1);
            // Read again so that the reward pictures below already match the day opened in this
            // step.
            day = LastClaimedDay();
        }
    } else if (newDayDue) {
        // The first day of a week is not claimed yet, so the stored day itself is opened and
        // nothing is written.
        SetShown(ClaimBtns, lastDay, true);
        SetShown(aCTIVATEDrEWARDiMG, lastDay, true);
    }
    // One picture shows at a time: Car7 on day 6, Car2 on day 1, and Cash on the other five days.
    if (Car7) Car7->SetActiveFlag(day == 6);
    if (Car2) Car2->SetActiveFlag(day == 1);
    if (Cash) Cash->SetActiveFlag(day != 6 && day != 1);
}

void RewardTimer::ClaimedRewardDays() {
    // The day opened by the daily check and not claimed yet is shown again at every start of the
    // menu, the last day of the week too: the check opens a day only once per claim.
    const int lastDay = LastClaimedDay();
    if (WholeDays(Now(*this) - oldDate) >= 1) {
        SetShown(ClaimBtns, lastDay, true);
        SetShown(aCTIVATEDrEWARDiMG, lastDay, true);
    }
}

// Only switches marks on. After a finished week the stored marks are 0, so the next start of the
// menu shows none from here.
void RewardTimer::activeCalimedOnes() {
    for (int d = 0; d < kDays; ++d)
        if (engine().saves().GetInt(DayKey(d)) == 1) SetShown(Claimed, d, true);
}

void RewardTimer::LoadAD() {
    if (!handler) handler = engine().FindComponent<AdsManager>(true);
    if (engine().saves().GetInt("AppOpenFirstTime") != 1) {
        AppOpenAdController* c = AppOpenAdController::Instance ? AppOpenAdController::Instance.get()
                                                               : engine().FindComponent<AppOpenAdController>(true);
        if (c != nullptr) c->ShowAppOpenAd();
        // Written even when no controller was found, so the attempt is not repeated at a later
        // start.
        engine().saves().SetInt("AppOpenFirstTime", 1);
    }
}

void RewardTimer::ClaimReward(int i) {
    const auto claimedBefore = LastClaimed;
    // Taken once, so the stored text and LastClaimed describe the same moment.
    const auto now = Now(*this);
    tq::SaveTransaction tx(engine().SharedStore());  // the claimed day and its reward are stored together, or neither
    engine().saves().SetInt(DayKey(i), 1);
    // Lets Check open the following day when the next 24 hours are over.
    engine().saves().SetInt("clicked", 0);
    engine().saves().SetString("LastClaimed", tq::FormatDeviceDateTime(now));
    // Check stored 6 when it opened the last day, so claiming it ends the week. The marks are
    // cleared after this day's own mark was set above, otherwise that one would stay at 1. With
    // "Day0" back at 0, Check next opens day 0 without moving on.
    if (LastClaimedDay() >= 6) {
        engine().saves().SetInt("lastClaimedDay", 0);
        for (int d = 0; d < kDays; ++d) engine().saves().SetInt(DayKey(d), 0);
    } else {
        engine().saves().SetInt("lastClaimedDay", i);
    }
    // Must run before Commit, so that a failed write drops the reward along with the claimed day.
    PayReward(i);
    const tq::WriteStatus stored = tx.Commit();
    if (!stored) {
        // Nothing of the claim is stored: the day stays open to claim, with no "Claimed" and no
        // congratulations, and the counter shows the balance stored.
        engine().store().Report(stored);
        LastClaimed = claimedBefore;
        return;
    }
    // From here on the claim is stored, and only now do the panel and the wait change. On failure
    // oldDate keeps its value, so the day remains due.
    LastClaimed = now;
    SetShown(aCTIVATEDrEWARDiMG, i, false);
    SetShown(Claimed, i, true);
    if (timeText) timeText->SetEnabled(true);
    timeRemaining = kDaySeconds;
    ClaimedCheck(i);
    if (congratesPanel) congratesPanel->SetActiveFlag(true);
    MenuSoundManager* sound =
        MenuSoundManager::instance ? MenuSoundManager::instance.get() : engine().FindComponent<MenuSoundManager>();
    if (sound != nullptr) sound->PlaySfxSounds(claimSoundClip);
}

void RewardTimer::PayReward(int day) {
    // Indexed by day, so day 3 pays 1000. The zeros at 1 and 6 are not read, because the car days
    // return earlier.
    static constexpr int kCoins[kDays] = {200, 0, 800, 1000, 1200, 1500, 0};
    DataManager* data = DataManager::GetInstance();
    if (day < 0 || day >= kDays) return;
    if (day == 1 || day == 6) {
        const int car = day == 1 ? 9 : 8;
        engine().saves().SetInt("UnlockCar" + std::to_string(car), 1);
        if (VehicleSelection* garage = VehicleSelection::GetInstance()) garage->trunOffAllCars();
        if (data != nullptr)
            data->SetSelectedCar(car);
        else
            engine().saves().SetInt("SelectedCar", car);
        return;
    }
    // A balance near the limit is held there rather than wrapping round to a debt.
    if (data != nullptr)
        data->SetCoins(NumberText::SaturatingAdd(data->Coins(), kCoins[day]));
    else
        engine().saves().SetInt("Coins", NumberText::SaturatingAdd(engine().saves().GetInt("Coins"), kCoins[day]));
}

// Restarts the 24 hours by moving oldDate, the time Check measures from, and hides the button of
// day x.
void RewardTimer::ClaimedCheck(int x) {
    oldDate = Now(*this);
    SetShown(ClaimBtns, x, false);
}

void RewardTimer::back() {
    if (rewardPanel) rewardPanel->SetEnabled(false);
    if (UiPanelManager* panels = UiPanelManager::GetInstance()) panels->OpenUiNextPanel(1);
}

std::string RewardTimer::FormatCountdown(float t) {
    // Each part is cut down, not rounded: 3725.9 seconds become 01:02:05.
    const long long hours = static_cast<long long>(t / 3600) % 48;
    const long long minutes = static_cast<long long>(t / 60) % 60;
    const long long seconds = static_cast<long long>(t) % 60;
    return fmt::format("{:02}:{:02}:{:02}", hours, minutes, seconds);
}

void RewardTimer::DisplayTime(float seconds) {
    if (timeText) timeText->SetText(FormatCountdown(seconds));
}
