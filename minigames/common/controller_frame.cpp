/*
 * Keeps one mini-game's totals in memory, between loading them and storing them with a count-up.
 * Fees and payments change only these copies; UpdateTotals writes them back.
 */
#include "minigames/common/controller_frame.h"

#include "engine/engine.h"

namespace MiniGameFrame {

// Keeps the order of the setup, since the bindings find a total by its position. The setup is held
// by pointer and must outlive the frame.
ControllerFrame::ControllerFrame(const FrameSetup& setup) : setup_(&setup) {
    totals_.reserve(setup.currencies.size());
    for (const Currency* c : setup.currencies) totals_.emplace_back(*c);
}

StoredTotal& ControllerFrame::operator[](const Currency& c) {
    // Matches by address, so callers must pass the shared constant, not a copy.
    for (StoredTotal& t : totals_)
        if (t.currency == &c) return t;
    // A game asking for a currency it does not keep is a fault in its code: the answer is a total
    // that nothing loads, stores or shows.
    tq::Engine::Current().log().Error(std::string("mini-game frame: the game keeps no ") + c.category + " total");
    static StoredTotal spare(c);
    // Reset on each call, so nothing written to it earlier carries over.
    spare = StoredTotal(c);
    return spare;
}

bool ControllerFrame::CanPay(tq::Engine& engine, int cost) {
    if (Main().total >= cost) return true;
    LogNotEnoughGold(engine);
    return false;
}

void ControllerFrame::Charge(int cost) {
    StoredTotal& main = Main();
    // Taken before the subtraction: 100 gold and a cost of 20 leave previous 100, total 80.
    main.previous = main.total;
    main.total -= cost;
}

void ControllerFrame::ShowMain() { SetLabel(Main().label, std::to_string(Main().total)); }

int* ControllerFrame::TotalNamed(const std::string& category) {
    if (category.empty()) return nullptr;
    for (StoredTotal& t : totals_)
        if (category == t.currency->category) return &t.total;
    return nullptr;
}

void ControllerFrame::GetPlayerProgress(tq::Component& owner) {
    LoadTotals(owner.engine(), totals_);
    UpdateTotals(owner);
}

void ControllerFrame::UpdateTotals(tq::Component& owner) { StoreAndCountUp(owner, totals_, setup_->countUp); }

void ControllerFrame::FinishClaim(tq::Component& owner, const std::string* confettiPicture) {
    rewardMultiplier = 1;
    PlayConfetti(confetiEffect, confettiPicture);
    UpdateTotals(owner);
}

}  // namespace MiniGameFrame
