#pragma once
// The local notification service stand-in: notification channels (identifier, name, description,
// importance) and scheduled notifications (title, text, small and large icon, fire time, channel),
// kept in the save so that they outlive the app, as a phone's notification service does.
//
// Both lists are JSON texts under two keys of the save ("Notifications.Channels" and
// "Notifications.Scheduled"). A stored list that does not read is never overwritten: it is kept
// under the same key with ".unreadable" appended, logged, and a new list is started.
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/kv_store.h"

namespace tq {
class Engine;
}

namespace tq::notifications {

struct Channel {
    std::string Id;
    std::string Name;
    std::string Description;
    int Importance = 3;  // 4: high
};

struct Notification {
    int Id = 0;  // given when scheduled
    std::string Title;
    std::string Text;
    std::string SmallIcon;
    std::string LargeIcon;
    double FireTime = 0;  // device local clock, seconds since 1970-01-01 00:00:00 local time
    std::string ChannelId;
};

class NotificationCenter {
public:
    explicit NotificationCenter(KeyValueStore& store) : store_(store) {}

    // Adds the channel, or updates the one with the same identifier.
    void RegisterNotificationChannel(const Channel& channel);
    // Schedules the notification on a channel; returns its identifier.
    int SendNotification(Notification notification, const std::string& channelId);
    std::vector<Notification> Scheduled() const;
    std::vector<Channel> Channels() const;
    void CancelAll();

    static constexpr const char* kChannelsKey = "Notifications.Channels";
    static constexpr const char* kScheduledKey = "Notifications.Scheduled";

private:
    KeyValueStore& store_;
};

// The notification service on an engine's save.
NotificationCenter Center(Engine& engine);

// Writes the channels and the scheduled notifications of the save in `dataDir` to `out` (for
// `torquelle notifications`). Returns the process exit code: 0, or 1 with a message when the save
// cannot be opened. A data directory without a save lists nothing and creates nothing.
int ListNotifications(const std::string& dataDir, std::ostream& out);
// The same listing from an open store.
void WriteNotifications(const KeyValueStore& store, double nowLocalSeconds, std::ostream& out);

}  // namespace tq::notifications
