#include "platform/notifications/notifications.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>

#include "engine/device.h"
#include "engine/engine.h"
#include "engine/sqlite_store.h"

namespace tq::notifications {

namespace {

void Report(const std::string& text) {
    if (Engine* e = Engine::CurrentOrNull()) e->log().Write(LogLevel::Error, text);
}

// Reads a stored list; a text that does not read gives an empty list and `problem` says so.
nlohmann::json ReadList(const KeyValueStore& store, const char* key, std::string* problem) {
    if (!store.HasKey(key)) return nlohmann::json::array();
    const std::string text = store.GetString(key);
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_discarded() && j.is_array()) return j;
    if (problem != nullptr) *problem = std::string("Notifications: the stored list \"") + key + "\" does not read";
    return nlohmann::json::array();
}

// The list about to be changed: an unreadable text is moved aside first (never lost) and logged.
nlohmann::json ReadListForChange(KeyValueStore& store, const char* key) {
    std::string problem;
    nlohmann::json list = ReadList(store, key, &problem);
    if (!problem.empty()) {
        store.SetString(std::string(key) + ".unreadable", store.GetString(key));
        store.DeleteKey(key);
        Report(problem + "; kept as \"" + key + ".unreadable\" and started anew");
    }
    return list;
}

Notification FromJson(const nlohmann::json& j) {
    Notification n;
    n.Id = j.value("id", 0);
    n.Title = j.value("title", "");
    n.Text = j.value("text", "");
    n.SmallIcon = j.value("smallIcon", "");
    n.LargeIcon = j.value("largeIcon", "");
    n.FireTime = j.value("fireTime", 0.0);
    n.ChannelId = j.value("channel", "");
    return n;
}

Channel ChannelFromJson(const nlohmann::json& j) {
    Channel c;
    c.Id = j.value("id", "");
    c.Name = j.value("name", "");
    c.Description = j.value("description", "");
    c.Importance = j.value("importance", 3);
    return c;
}

}  // namespace

void NotificationCenter::RegisterNotificationChannel(const Channel& channel) {
    nlohmann::json list = ReadListForChange(store_, kChannelsKey);
    nlohmann::json c = {{"id", channel.Id}, {"name", channel.Name}, {"description", channel.Description}, {"importance", channel.Importance}};
    bool replaced = false;
    for (auto& existing : list)
        if (existing.is_object() && existing.value("id", "") == channel.Id) {
            existing = c;
            replaced = true;
        }
    if (!replaced) list.push_back(c);
    store_.SetString(kChannelsKey, list.dump());
}

int NotificationCenter::SendNotification(Notification n, const std::string& channelId) {
    nlohmann::json list = ReadListForChange(store_, kScheduledKey);
    int id = 0;
    for (const auto& e : list)
        if (e.is_object()) id = std::max(id, e.value("id", 0));
    n.Id = id + 1;
    n.ChannelId = channelId;
    list.push_back({{"id", n.Id},
                    {"title", n.Title},
                    {"text", n.Text},
                    {"smallIcon", n.SmallIcon},
                    {"largeIcon", n.LargeIcon},
                    {"fireTime", n.FireTime},
                    {"channel", n.ChannelId}});
    store_.SetString(kScheduledKey, list.dump());
    return n.Id;
}

std::vector<Notification> NotificationCenter::Scheduled() const {
    std::vector<Notification> out;
    for (const auto& e : ReadList(store_, kScheduledKey, nullptr))
        if (e.is_object()) out.push_back(FromJson(e));
    return out;
}

std::vector<Channel> NotificationCenter::Channels() const {
    std::vector<Channel> out;
    for (const auto& e : ReadList(store_, kChannelsKey, nullptr))
        if (e.is_object()) out.push_back(ChannelFromJson(e));
    return out;
}

void NotificationCenter::CancelAll() {
    ReadListForChange(store_, kScheduledKey);  // an unreadable list is kept aside, not dropped
    store_.DeleteKey(kScheduledKey);
}

NotificationCenter Center() { return NotificationCenter(Engine::Current().store()); }

void WriteNotifications(const KeyValueStore& store, double nowLocalSeconds, std::ostream& out) {
    std::string problem;
    nlohmann::json channels = ReadList(store, NotificationCenter::kChannelsKey, &problem);
    if (!problem.empty()) out << problem << "\n";
    problem.clear();
    nlohmann::json scheduled = ReadList(store, NotificationCenter::kScheduledKey, &problem);
    if (!problem.empty()) out << problem << "\n";
    out << "Channels: " << channels.size() << "\n";
    for (const auto& j : channels) {
        if (!j.is_object()) continue;
        const Channel c = ChannelFromJson(j);
        out << "  " << c.Id << "  \"" << c.Name << "\"  importance " << c.Importance << "  - " << c.Description << "\n";
    }
    out << "Scheduled notifications: " << scheduled.size() << "\n";
    for (const auto& j : scheduled) {
        if (!j.is_object()) continue;
        const Notification n = FromJson(j);
        out << "  #" << n.Id << "  " << FormatDeviceDateTime(n.FireTime) << (n.FireTime <= nowLocalSeconds ? " (due)" : "")
            << "  [" << n.ChannelId << "]  \"" << n.Title << "\": \"" << n.Text << "\"  icons " << n.SmallIcon << "/"
            << n.LargeIcon << "\n";
    }
}

int ListNotifications(const std::string& dataDir, std::ostream& out) {
    const std::string path = dataDir + "/save.db";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        out << "Channels: 0\nScheduled notifications: 0\n";
        return 0;
    }
    std::string warning;
    auto store = SqliteStore::Open(path, warning);
    if (!store) {
        out << "cannot open the save " << path << ": " << warning << "\n";
        return 1;
    }
    if (!warning.empty()) out << warning << "\n";
    // The device's local clock: the wall clock shifted by the local time zone.
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const double now = static_cast<double>(t) + static_cast<double>(local.tm_gmtoff);
    WriteNotifications(*store, now, out);
    return 0;
}

}  // namespace tq::notifications
