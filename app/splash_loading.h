#pragma once
// The start-up loader of the splash scene. At its first frame it applies the stored graphics level,
// stores the graphics level and the post-processing flag that the device's memory earns, reports
// the memory size to analytics, fills the progress bar over `loadingTimeDelay` seconds and, when
// the bar is full, loads the menu (scene 1).
#include <string>

#include "engine/component.h"
#include "engine/ui/text.h"

class SplashLoading : public tq::Component {
public:
    TQ_TYPE_NAME("SplashLoading")

    tq::Ref<tq::Image> loading;    // the progress bar
    float loadingTimeDelay = 3;    // seconds the bar takes to fill, and so the time before the menu loads
    float minRAMRequiredGB = 6;    // from here: graphics level 2 and the post-processing effect
    float minRAMRequiredGB2 = 4;   // from here: graphics level 1

    void OnFirstFrame() override;
    // Loads scene 1; called when the bar is full.
    void LoadMenu();

    // The memory event's name: "AboveRAM_" and the size in gigabytes, general format, 7 digits.
    static std::string MemoryEventName(int memoryMB);

    static void Bind(tq::ClassBinder<SplashLoading>& b) {
        b.OnePerObject();
        b.Field("loading", &SplashLoading::loading);
        b.Field("loadingTimeDelay", &SplashLoading::loadingTimeDelay);
        b.Field("minRAMRequiredGB", &SplashLoading::minRAMRequiredGB);
        b.Field("minRAMRequiredGB2", &SplashLoading::minRAMRequiredGB2);
        b.Operation("LoadMenu", &SplashLoading::LoadMenu);
    }
};
