#include "minigames/prize_wheel/prize_wheel.h"

#include <cmath>

#include "engine/engine.h"

namespace FortuneWheel {

TQ_REGISTER(MiniGameController);
TQ_REGISTER(PieceObject);
TQ_REGISTER(Stopper);
TQ_REGISTER(UIProfileController);

namespace {
constexpr const char* kSceneName = "LuckyWheel";
constexpr const char* kAreaTag = "    ";
constexpr const char* kPinTag = "PinPoint";
}  // namespace

tq::Ref<MiniGameController> MiniGameController::_ins;

MiniGameController* MiniGameController::ins() { return MiniGameFrame::InstanceOf(_ins); }

MiniGameFrame::Totals MiniGameController::Totals() {
    return {
        {&goldString, 100, &totalGold, &previousGold, &totalGoldText, true},
        {&energyString, 0, &totalEnergy, &previousEnergy, &totalEnergyText, false},
        {&lifeString, 0, &totalLife, &previousLife, &totalLifeText, false},
        {&moneyString, 0, &totalMoney, &previousMoney, &totalMoneyText, false},
        {&gem1String, 0, &totalGem1, &previousGem1, &totalGem1Text, false},
        {&gem2String, 0, &totalGem2, &previousGem2, &totalGem2Text, false},
        {&gem3String, 0, &totalGem3, &previousGem3, &totalGem3Text, false},
        {&gem4String, 0, &totalGem4, &previousGem4, &totalGem4Text, false},
    };
}

int* MiniGameController::TotalOf(RewardEnum category) {
    switch (category) {
        case RewardEnum::Gold: return &totalGold;
        case RewardEnum::Life: return &totalLife;
        case RewardEnum::Energy: return &totalEnergy;
        case RewardEnum::Gem1: return &totalGem1;
        case RewardEnum::Gem2: return &totalGem2;
        case RewardEnum::Gem3: return &totalGem3;
        case RewardEnum::Gem4: return &totalGem4;
        case RewardEnum::Money: return &totalMoney;
        default: return nullptr;
    }
}

void MiniGameController::Awake() {
    MiniGameFrame::TakeInstanceSlot(_ins, this);
    previousGold = totalGold;
    if (totalGoldText) totalGoldText->SetText(std::to_string(previousGold));
    if (turnCostText) turnCostText->SetText(std::to_string(turnCost));
    GetPlayerProgress();
    CreateWheel();
}

void MiniGameController::GetPlayerProgress() {
    MiniGameFrame::LoadTotals(Totals());
    UpdateRewardAmount();
}

void MiniGameController::UpdateRewardAmount() { StartCoroutine(MiniGameFrame::CountUp(Totals())); }

void MiniGameController::CreateWheel() {
    if (!pieceTemplate || !wheelParent) {
        tq::Debug::LogError("FortuneWheel.MiniGameController on " + gameObject().Path() + ": pieceTemplate or wheelParent is not set; no wheel built");
        return;
    }
    tq::Engine& engine = tq::Engine::Current();
    for (std::size_t i = 0; i < PiecesOfWheel.size(); ++i) {
        tq::GameObject* piece = engine.Instantiate(*pieceTemplate, tq::Vec3(0, 0, 0), tq::Quat(1, 0, 0, 0), &wheelParent->transform());
        piece->name = "Piece " + std::to_string(i + 1);
        piece->transform().SetLocalPosition(tq::Vec3(0, 0, 0));
        piece->transform().Rotate(tq::Vec3(0, 0, 45.0f * static_cast<float>(i)), true);
        if (auto* p = piece->GetComponent<PieceObject>()) p->SetValues(static_cast<int>(i));
    }
}

void PieceObject::SetValues(int pieceNo) {
    index = pieceNo;
    MiniGameController* c = MiniGameController::ins();
    MiniGameController::PieceFeatures* entry = c != nullptr ? MiniGameFrame::EntryAt(c->PiecesOfWheel, pieceNo) : nullptr;
    if (entry == nullptr) {
        tq::Debug::LogError("FortuneWheel.PieceObject: no piece " + std::to_string(pieceNo) + " in the wheel's table");
        return;
    }
    if (backgroundImage) {
        if (c->useCustomBackgrounds) {
            backgroundImage->color = tq::Color{1, 1, 1, 1};
            if (const std::string* bg = MiniGameFrame::EntryAt(c->CustomBackgrounds, pieceNo)) backgroundImage->sprite = *bg;
        } else {
            backgroundImage->color = entry->backgroundColor;
            backgroundImage->sprite = entry->backgroundSprite;
        }
    }
    rewardCategory = entry->rewardCategory;
    if (rewardAmount) rewardAmount->SetText(std::to_string(entry->rewardAmount));
    for (const auto& record : c->categoryIcons) {
        if (record.category != rewardCategory) continue;
        if (rewardIcon) rewardIcon->sprite = record.rewardIcon;
        entry->rewardIcon = record.rewardIcon;
    }
}

void MiniGameController::TurnWheel() {
    if (turnButton) turnButton->SetInteractable(false);
    if (totalGold < turnCost) {
        MiniGameFrame::LogNotEnoughGold();
        return;
    }
    if (isStarted) return;  // one spin at a time (a press from code while the wheel turns)
    previousGold = totalGold;
    totalGold -= turnCost;
    UpdateRewardAmount();
    randomChange = tq::Random::Range(0, 3);
    currentLerpRotationTime = 0;
    if (firstSpin) {
        if (const PieceFeatures* e = MiniGameFrame::EntryAt(PiecesOfWheel, 6)) {
            if (rewardImageHeader) rewardImageHeader->sprite = e->rewardIcon;
            if (rewardTextHeader) rewardTextHeader->SetText(std::to_string(e->rewardAmount));
        }
        if (rewardImageHeader) rewardImageHeader->gameObject().SetActive(true);
        if (rewardTextHeader) rewardTextHeader->gameObject().SetActive(true);
        firstSpin = false;
    }
    const int turns = tq::Random::Range(5, 8);
    const int result = controlResultReward ? GetRewardIndex() : tq::Random::Range(0, static_cast<int>(sectorsAngles.size()));
    const float* angle = MiniGameFrame::EntryAt(sectorsAngles, result);
    finalAngle = (angle != nullptr ? *angle : 0.0f) - 360.0f * static_cast<float>(turns);
    isStarted = true;
    StartCoroutine(TurnRoutine());
}

void MiniGameController::ClaimTurnCost() {
    totalGold -= turnCost;
    UpdateRewardAmount();
}

int MiniGameController::GetRewardIndex() {
    const int r = MiniGameFrame::DrawChance();
    for (std::size_t i = 0; i < PiecesOfWheel.size(); ++i) {
        if (PiecesOfWheel[i].rewardChance >= r && !rewardSelected) {
            selectedRewardIndex = static_cast<int>(i);
            rewardSelected = true;
        }
    }
    rewardSelected = false;
    return selectedRewardIndex;
}

float MiniGameController::Ease(int choice, float a) {
    if (choice == 1 || choice == 2) return a * a * a * (a * (6 * a - 15) + 10);
    return 1 - (1 - a) * (1 - a);
}

tq::Routine MiniGameController::TurnRoutine() {
    for (;;) {
        if (!isStarted) co_return;
        const float a = maxLerpRotationTime > 0 ? currentLerpRotationTime / maxLerpRotationTime : 1.0f;
        float e = Ease(randomChange, a);
        e = e < 0 ? 0 : (e > 1 ? 1 : e);
        if (wheelParent) wheelParent->transform().SetEulerAngles(tq::Vec3(0, 0, startAngle + (finalAngle - startAngle) * e));
        currentLerpRotationTime += 2 * tq::Time::unscaledDeltaTime();
        if (currentLerpRotationTime > maxLerpRotationTime) {
            currentLerpRotationTime = maxLerpRotationTime;
            isStarted = false;
            startAngle = std::fmod(finalAngle, 360.0f);
            GiveAwardByAngle();
        }
        co_await tq::WaitForSecondsRealtime(0.005);
    }
}

int MiniGameController::PieceForAngle(float angle) {
    switch (static_cast<int>(angle)) {
        case -90: return 0;
        case -135: return 1;
        case -180: return 2;
        case -225: return 3;
        case -270: return 4;
        case -315: return 5;
        case -360:
        case 0: return 6;
        case -45: return 7;
        default: return -1;
    }
}

void MiniGameController::GiveAwardByAngle() {
    const int piece = PieceForAngle(startAngle);
    if (piece < 0) {
        tq::Debug::Log(MiniGameFrame::kNoRewardForAngle);
        return;
    }
    rewardIndex = piece;
    StartCoroutine(RewardPopup(rewardIndex));
}

tq::Routine MiniGameController::RewardPopup(int index) {
    co_await tq::WaitForSecondsRealtime(0.1);
    if (const PieceFeatures* e = MiniGameFrame::EntryAt(PiecesOfWheel, index)) {
        if (rewardImagePopup) rewardImagePopup->sprite = e->rewardIcon;
        if (rewardTextPopup) rewardTextPopup->SetText(std::to_string(e->rewardAmount));
    }
    if (popupPanel) popupPanel->SetActive(true);
}

void MiniGameController::ClaimReward() {
    const PieceFeatures* e = MiniGameFrame::EntryAt(PiecesOfWheel, rewardIndex);
    MiniGameFrame::PlayConfetti(confetiEffect, e != nullptr ? &e->confetiIcon : nullptr);
    if (popupPanel) popupPanel->SetActive(false);
    if (e == nullptr || !MiniGameFrame::PayReward(TotalOf(e->rewardCategory), e->rewardAmount, rewardMultiplier))
        tq::Debug::Log(MiniGameFrame::kNoRewardForAngle);
    rewardMultiplier = 1;
    if (turnButton) turnButton->SetInteractable(true);
    UpdateRewardAmount();
}

void MiniGameController::DoubleReward() {
    rewardMultiplier = 2;
    MiniGameFrame::LogMultiplier(rewardMultiplier);
    ClaimReward();
}

void MiniGameController::CallRewardedAd() { MiniGameFrame::LogRewardedAdHook(); }

void MiniGameController::UnloadMiniGame() { StartCoroutine(UnloadActiveScene()); }
void MiniGameController::UnloadMiniGameWithAd() { StartCoroutine(UnloadActiveScene()); }

tq::Routine MiniGameController::UnloadActiveScene() { return MiniGameFrame::LeaveRoutine(kSceneName); }

void MiniGameController::Bind(tq::ClassBinder<MiniGameController>& b) {
    b.Field("goldString", &MiniGameController::goldString);
    b.Field("energyString", &MiniGameController::energyString);
    b.Field("lifeString", &MiniGameController::lifeString);
    b.Field("moneyString", &MiniGameController::moneyString);
    b.Field("gem1String", &MiniGameController::gem1String);
    b.Field("gem2String", &MiniGameController::gem2String);
    b.Field("gem3String", &MiniGameController::gem3String);
    b.Field("gem4String", &MiniGameController::gem4String);
    b.Field("totalGold", &MiniGameController::totalGold);
    b.Field("totalEnergy", &MiniGameController::totalEnergy);
    b.Field("totalLife", &MiniGameController::totalLife);
    b.Field("totalMoney", &MiniGameController::totalMoney);
    b.Field("totalGem1", &MiniGameController::totalGem1);
    b.Field("totalGem2", &MiniGameController::totalGem2);
    b.Field("totalGem3", &MiniGameController::totalGem3);
    b.Field("totalGem4", &MiniGameController::totalGem4);
    b.Field("previousGold", &MiniGameController::previousGold);
    b.Field("previousEnergy", &MiniGameController::previousEnergy);
    b.Field("previousLife", &MiniGameController::previousLife);
    b.Field("previousMoney", &MiniGameController::previousMoney);
    b.Field("previousGem1", &MiniGameController::previousGem1);
    b.Field("previousGem2", &MiniGameController::previousGem2);
    b.Field("previousGem3", &MiniGameController::previousGem3);
    b.Field("previousGem4", &MiniGameController::previousGem4);
    b.Field("totalGoldText", &MiniGameController::totalGoldText);
    b.Field("totalEnergyText", &MiniGameController::totalEnergyText);
    b.Field("totalLifeText", &MiniGameController::totalLifeText);
    b.Field("totalMoneyText", &MiniGameController::totalMoneyText);
    b.Field("totalGem1Text", &MiniGameController::totalGem1Text);
    b.Field("totalGem2Text", &MiniGameController::totalGem2Text);
    b.Field("totalGem3Text", &MiniGameController::totalGem3Text);
    b.Field("totalGem4Text", &MiniGameController::totalGem4Text);
    b.Field("turnCostText", &MiniGameController::turnCostText);
    b.Field("rewardMultiplier", &MiniGameController::rewardMultiplier);
    b.Field("popupPanel", &MiniGameController::popupPanel);
    b.Field("confetiEffect", &MiniGameController::confetiEffect);
    b.Field("PiecesOfWheel", &MiniGameController::PiecesOfWheel);
    b.Field("wheelParent", &MiniGameController::wheelParent);
    b.Field("pieceTemplate", &MiniGameController::pieceTemplate);
    b.Field("CustomBackgrounds", &MiniGameController::CustomBackgrounds);
    b.Field("categoryIcons", &MiniGameController::categoryIcons);
    b.Field("turnCost", &MiniGameController::turnCost);
    b.Field("controlResultReward", &MiniGameController::controlResultReward);
    b.Field("useCustomBackgrounds", &MiniGameController::useCustomBackgrounds);
    b.Field("turnButton", &MiniGameController::turnButton);
    b.Field("rewardImageHeader", &MiniGameController::rewardImageHeader);
    b.Field("rewardTextHeader", &MiniGameController::rewardTextHeader);
    b.Field("rewardImagePopup", &MiniGameController::rewardImagePopup);
    b.Field("rewardTextPopup", &MiniGameController::rewardTextPopup);
    b.Field("sectorsAngles", &MiniGameController::sectorsAngles);
    b.Field("startAngle", &MiniGameController::startAngle);
    b.Field("finalAngle", &MiniGameController::finalAngle);
    b.Field("currentLerpRotationTime", &MiniGameController::currentLerpRotationTime);
    b.Field("maxLerpRotationTime", &MiniGameController::maxLerpRotationTime);
    b.Field("randomChange", &MiniGameController::randomChange);
    b.Field("rewardIndex", &MiniGameController::rewardIndex);
    b.Field("selectedRewardIndex", &MiniGameController::selectedRewardIndex);
    b.Field("rewardSelected", &MiniGameController::rewardSelected);
    b.Field("isStarted", &MiniGameController::isStarted);
    b.Field("firstSpin", &MiniGameController::firstSpin);
    b.Operation("TurnWheel", &MiniGameController::TurnWheel);
    b.Operation("ClaimTurnCost", &MiniGameController::ClaimTurnCost);
    b.Operation("GiveAwardByAngle", &MiniGameController::GiveAwardByAngle);
    b.Operation("CreateWheel", &MiniGameController::CreateWheel);
    b.Operation("ClaimReward", &MiniGameController::ClaimReward);
    b.Operation("DoubleReward", &MiniGameController::DoubleReward);
    b.Operation("CallRewardedAd", &MiniGameController::CallRewardedAd);
    b.Operation("UnloadMiniGame", &MiniGameController::UnloadMiniGame);
    b.Operation("UnloadMiniGameWithAd", &MiniGameController::UnloadMiniGameWithAd);
    b.Operation("GetPlayerProgress", &MiniGameController::GetPlayerProgress);
    b.Operation("UpdateRewardAmount", &MiniGameController::UpdateRewardAmount);
}

// ---- pointer

void Stopper::Start() { anim = GetComponent<tq::Animator>(); }

void Stopper::OnTriggerEnter2D(tq::Collider2D& other) {
    if (other.tag() != kAreaTag) return;
    if (anim) anim->SetBool("isPlay", true);
    tq::GameObject* parent = other.gameObject().parent();
    auto* piece = parent != nullptr ? parent->GetComponent<PieceObject>() : nullptr;
    MiniGameController* c = MiniGameController::ins();
    if (piece == nullptr || c == nullptr) return;
    if (const auto* e = MiniGameFrame::EntryAt(c->PiecesOfWheel, piece->index)) {
        if (c->rewardImageHeader) c->rewardImageHeader->sprite = e->rewardIcon;
        if (c->rewardTextHeader) c->rewardTextHeader->SetText(std::to_string(e->rewardAmount));
    }
}

void Stopper::OnTriggerExit2D(tq::Collider2D& other) {
    if (other.tag() == kPinTag && anim) anim->SetBool("isPlay", false);
}

// ---- profile bar

void UIProfileController::FindThatElement(RewardEnum type) { MiniGameFrame::ActivateElements(UIProfileElements, type); }

void UIProfileController::SetActiveElements() {
    MiniGameController* c = MiniGameController::ins();
    if (c == nullptr) return;
    const auto names = EnumNamesOf(static_cast<MiniGameController::RewardEnum*>(nullptr));
    MiniGameFrame::ApplyProfileBar<RewardEnum>(
        UIProfileElements, c->PiecesOfWheel.size(),
        [&](std::size_t i) { return MiniGameFrame::EnumName(names, static_cast<int>(c->PiecesOfWheel[i].rewardCategory)); },
        [this](RewardEnum t) { FindThatElement(t); });
}

}  // namespace FortuneWheel
