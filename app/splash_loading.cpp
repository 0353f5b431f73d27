/*
 * Starts the game: applies the stored graphics level, stores the one the device's memory earns,
 * then fills a progress bar and loads the menu when it is full. The memory size is also logged as
 * an analytics event.
 */
#include "app/splash_loading.h"

#include "app/data_manager.h"
#include "app/graphics_quality.h"
#include "app/number_text.h"
#include "engine/engine.h"
#include "platform/analytics/analytics.h"
#include "engine/tween.h"

TQ_REGISTER(SplashLoading);

std::string SplashLoading::MemoryEventName(int memoryMB) {
    // Dividing as float keeps the fraction: 3820 MB is 3.730469 at seven digits, and 6144 MB is 6.
    const float gigabytes = static_cast<float>(memoryMB) / 1024.0f;
    return "AboveRAM_" + NumberText::General(gigabytes, 7);
}

void SplashLoading::OnFirstFrame() {
    tq::Engine& engine = Component::engine();
    DataManager* data = DataManager::GetInstance();
    if (data == nullptr)
        engine.log().Error("SplashLoading on " + object().Path() +
                           ": no DataManager in the scene; graphics level not stored");

    // The level chosen on the previous run first; the one the memory earns is applied by the
    // settings when the next scene starts.
    GraphicsQuality::Apply(engine, data != nullptr ? data->SelectedGraphics() : 0);

    const int memoryMB = engine.device().memoryMB;
    const float gigabytes = static_cast<float>(memoryMB) / 1024.0f;
    const int level = GraphicsQuality::ForMemory(gigabytes, minRAMRequiredGB, minRAMRequiredGB2);
    if (data != nullptr) {
        // Must follow the Apply call above, which reads this same key; storing first would lose
        // the previous run's choice.
        data->SetSelectedGraphics(level);
        data->BeautifyCheck = level == 2;
    }

    tq::TweenOptions options;
    // The tween may finish after this component is gone, so the callback checks a Ref.
    tq::Ref<SplashLoading> self(this);
    options.onComplete = [self] {
        if (self) self->LoadMenu();
    };
    if (loading) {
        loading->SetFillFraction(0);
        tq::TweenFillFraction(*loading, 1, loadingTimeDelay, std::move(options));
    } else {
        engine.log().Error("SplashLoading on " + object().Path() +
                           ": no progress bar (loading); the menu loads when its time is up");
        // Serves purely as a timer, so a missing bar does not stop the menu from loading.
        tq::TweenFloat(this, 0, 1, loadingTimeDelay, nullptr, std::move(options));
    }

    tq::Analytics::Get().LogEvent(MemoryEventName(memoryMB));
}

void SplashLoading::LoadMenu() { engine().LoadScene(1); }
