/*
 * Holds one pair of volume callbacks on one store, with the tokens that remove them.
 */
#include "app/volume_subscription.h"

void VolumeSubscription::Subscribe(DataManager* data, std::function<void(float)> music, std::function<void(float)> sound) {
    // Runs before the tokens are overwritten, so a null store simply ends the subscription.
    Unsubscribe();
    if (data == nullptr) return;
    data_ = data;
    music_ = data->musicDelegate.Add(std::move(music));
    sound_ = data->soundDelegate.Add(std::move(sound));
}

void VolumeSubscription::Unsubscribe() {
    if (DataManager* d = data_.get()) {
        d->musicDelegate.Remove(music_);
        d->soundDelegate.Remove(sound_);
    }
    data_.Reset();
    music_ = sound_ = 0;
}
