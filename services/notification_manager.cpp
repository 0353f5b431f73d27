/*
 * Hands one reminder with a randomly picked text to the notification center on the first frame,
 * then registers the channel it is sent on.
 */
#include "services/notification_manager.h"

#include "engine/engine.h"
#include "platform/notifications/notifications.h"

TQ_REGISTER(NotificationManager);

void NotificationManager::OnFirstFrame() {
    auto center = tq::notifications::Center(engine());
    // With no texts nothing is scheduled, but the channel is still registered.
    if (!messages.empty()) {
        tq::notifications::Notification n;
        n.Title = "Torquelle";
        n.Text = messages[static_cast<std::size_t>(engine().random().Range(0, static_cast<int>(messages.size())))];
        n.FireTime = engine().device().localClockSeconds + 24 * 3600;
        n.SmallIcon = "icon_1";
        n.LargeIcon = "icon_0";
        center.SendNotification(n, "Notif1");
    }
    tq::notifications::Channel channel;
    // Must stay equal to the channel id given to SendNotification above.
    channel.Id = "Notif1";
    channel.Name = "playreminder";
    channel.Description = "Reminds the player to play this game.";
    channel.Importance = 4;
    center.RegisterNotificationChannel(channel);
}
