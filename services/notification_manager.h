#pragma once
// Schedules the reminder notification 24 hours after each start (title "Torquelle", a random
// message, icons "icon_1" small and "icon_0" large, channel "Notif1") and registers its channel.
// Earlier reminders stay scheduled, so every start adds one.
#include <string>
#include <vector>

#include "engine/component.h"

class NotificationManager : public tq::Component {
public:
    TQ_TYPE_NAME("NotificationManager")

    std::vector<std::string> messages;  // scene data: the reminder texts

    void OnFirstFrame() override;

    static void Bind(tq::ClassBinder<NotificationManager>& b) { b.OnePerObject(); b.Field("messages", &NotificationManager::messages); }
};
