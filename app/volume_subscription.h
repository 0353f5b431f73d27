#pragma once
// A sound manager's subscription to the data store's music and effects volume callbacks, kept so it
// can be removed from the same store. A copy (a template's copy of its component) starts
// unsubscribed.
#include <functional>

#include "app/data_manager.h"

class VolumeSubscription {
public:
    VolumeSubscription() = default;
    VolumeSubscription(const VolumeSubscription&) {}
    VolumeSubscription& operator=(const VolumeSubscription&) = delete;
    ~VolumeSubscription() { Unsubscribe(); }

    void Subscribe(DataManager* data, std::function<void(float)> music, std::function<void(float)> sound);
    void Unsubscribe();

private:
    tq::Ref<DataManager> data_;
    DataManager::SoundMusicDelegate::Token music_ = 0, sound_ = 0;
};
