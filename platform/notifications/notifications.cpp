/*
 * Keeps notification channels and scheduled notifications as two JSON arrays in a key-value store,
 * and prints both as text. Changes go through ReadListForChange, which moves a damaged list aside,
 * and then write the whole array back under its key. Plain reads and the listing use ReadList and
 * leave the store as it is. Entries become structs through the field helpers, which replace a bad
 * field with a default so that one damaged entry does not stop the rest from being read.
 */
#include "platform/notifications/notifications.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>

#include "engine/device.h"
#include "engine/engine.h"
#include "engine/save_transaction.h"
#ifndef TQ_NO_SQLITE
#include "engine/sqlite_store.h"
#endif

namespace tq::notifications {

namespace {

// The message is dropped when no engine is current.
void Report(const std::string& text) {
    if (Engine* e = Engine::CurrentOrNull()) e->log().Write(LogLevel::Error, text);
}

// Reads a stored list; a text that does not read gives an empty list and `problem` says so.
nlohmann::json ReadList(const KeyValueStore& store, const char* key, std::string* problem) {
    // A missing key is the normal state before the first write, so it gives an empty array and
    // leaves `problem` untouched.
    if (!store.HasKey(key)) return nlohmann::json::array();
    const std::string text = store.GetString(key);
    // With exceptions turned off, a syntax error comes back as a discarded value. Text that parses
    // but is not an array, such as {"id":1}, is refused as well, because callers iterate and
    // append.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_discarded() && j.is_array()) return j;
    if (problem != nullptr) *problem = std::string("Notifications: the stored list \"") + key + "\" does not read";
    return nlohmann::json::array();
}

// The list about to be changed: an unreadable text is moved aside first (never lost) and logged.
nlohmann::json ReadListForChange(KeyValueStore& store, const char* key) {
    // `problem` stays empty unless the text failed to read, so it doubles as the test for moving
    // the text aside.
    std::string problem;
    nlohmann::json list = ReadList(store, key, &problem);
    if (!problem.empty()) {
        // The copy and the removal are stored together: the unreadable text is never lost.
        SaveTransaction tx(store);
        store.Report(store.SetString(std::string(key) + ".unreadable", store.GetString(key)));
        store.Report(store.DeleteKey(key));
        store.Report(tx.Commit());
        Report(problem + "; kept as \"" + key + ".unreadable\" and started anew");
    }
    return list;
}

// A stored JSON value as a message shows it, a long one cut short.
std::string Shown(const nlohmann::json& j) {
    // The size given is that of the whole dumped value: one of 200 bytes shows its first 60 and
    // then "... (200 bytes)".
    std::string text = j.dump();
    if (text.size() > 60) text = text.substr(0, 60) + "... (" + std::to_string(text.size()) + " bytes)";
    return text;
}

// The fields of an entry (an object) of a stored list. A field that is missing reads as the
// default, and so does one of another type (a hand-edited or damaged save), logged: nlohmann's own
// reads would throw, and a number outside the int range would not convert.
std::string TextField(const nlohmann::json& j, const char* list, const char* field, const char* def = "") {
    const auto it = j.find(field);
    if (it == j.end()) return def;
    if (it->is_string()) return it->get<std::string>();
    Report(std::string("Notifications: an entry of the stored list \"") + list + "\" has \"" + field + "\" " + Shown(*it) +
           ", not a text; read as \"" + def + "\"");
    return def;
}

int IntField(const nlohmann::json& j, const char* list, const char* field, int def) {
    const auto it = j.find(field);
    if (it == j.end()) return def;
    // The range is checked before the conversion: 3000000000 is a whole number but does not fit an
    // int, so it is logged and gives `def`. A value written as 7.0 is stored as a floating-point
    // number and gives `def` too.
    if (it->is_number_integer() && *it >= std::numeric_limits<int>::min() && *it <= std::numeric_limits<int>::max())
        return it->get<int>();
    Report(std::string("Notifications: an entry of the stored list \"") + list + "\" has \"" + field + "\" " + Shown(*it) +
           ", not a whole number; read as " + std::to_string(def));
    return def;
}

double TimeField(const nlohmann::json& j, const char* list, const char* field) {
    const auto it = j.find(field);
    if (it == j.end()) return 0;
    // Whole and fractional numbers are both accepted, unlike in IntField.
    if (it->is_number()) return it->get<double>();
    Report(std::string("Notifications: an entry of the stored list \"") + list + "\" has \"" + field + "\" " + Shown(*it) +
           ", not a time; read as 0");
    return 0;
}

// The field names must match those SendNotification writes; a name that differs would silently
// read as its default.
Notification FromJson(const nlohmann::json& j) {
    Notification n;
    n.Id = IntField(j, NotificationCenter::kScheduledKey, "id", 0);
    n.Title = TextField(j, NotificationCenter::kScheduledKey, "title");
    n.Text = TextField(j, NotificationCenter::kScheduledKey, "text");
    n.SmallIcon = TextField(j, NotificationCenter::kScheduledKey, "smallIcon");
    n.LargeIcon = TextField(j, NotificationCenter::kScheduledKey, "largeIcon");
    n.FireTime = TimeField(j, NotificationCenter::kScheduledKey, "fireTime");
    n.ChannelId = TextField(j, NotificationCenter::kScheduledKey, "channel");
    return n;
}

Channel ChannelFromJson(const nlohmann::json& j) {
    Channel c;
    c.Id = TextField(j, NotificationCenter::kChannelsKey, "id");
    c.Name = TextField(j, NotificationCenter::kChannelsKey, "name");
    c.Description = TextField(j, NotificationCenter::kChannelsKey, "description");
    // An entry without a usable importance reads as 3.
    c.Importance = IntField(j, NotificationCenter::kChannelsKey, "importance", 3);
    return c;
}

}  // namespace

void NotificationCenter::RegisterNotificationChannel(const Channel& channel) {
    nlohmann::json list = ReadListForChange(store_, kChannelsKey);
    nlohmann::json c = {{"id", channel.Id}, {"name", channel.Name}, {"description", channel.Description}, {"importance", channel.Importance}};
    bool replaced = false;
    // A channel registered again under the same id is overwritten in place and keeps its position
    // in the list. The loop runs on after a match, so every entry with that id gets the new
    // values. Entries that are not objects are passed over and written back unchanged.
    for (auto& existing : list)
        if (existing.is_object() && TextField(existing, kChannelsKey, "id") == channel.Id) {
            existing = c;
            replaced = true;
        }
    if (!replaced) list.push_back(c);
    store_.Report(store_.SetString(kChannelsKey, list.dump()));
}

// The id and channel already in `n` are overwritten; the new id is returned. The channel id is
// stored as given, without a check that it is registered.
int NotificationCenter::SendNotification(Notification n, const std::string& channelId) {
    nlohmann::json list = ReadListForChange(store_, kScheduledKey);
    int id = 0;
    // The next id follows the highest one stored, not the number of entries: ids 3 and 7 give 8,
    // and an empty list gives 1. A missing or unreadable id counts as 0.
    for (const auto& e : list)
        if (e.is_object()) id = std::max(id, IntField(e, kScheduledKey, "id", 0));
    // Adding one to the largest int would overflow, which is undefined for signed numbers, so the
    // id stops there.
    n.Id = id < std::numeric_limits<int>::max() ? id + 1 : id;
    n.ChannelId = channelId;
    list.push_back({{"id", n.Id},
                    {"title", n.Title},
                    {"text", n.Text},
                    {"smallIcon", n.SmallIcon},
                    {"largeIcon", n.LargeIcon},
                    {"fireTime", n.FireTime},
                    {"channel", n.ChannelId}});
    store_.Report(store_.SetString(kScheduledKey, list.dump()));
    return n.Id;
}

std::vector<Notification> NotificationCenter::Scheduled() const {
    std::vector<Notification> out;
    // No problem text is asked for, so a list that does not read simply comes back empty here.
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
    // Called for its side effect; the returned list is not needed. Channels are left alone, and
    // with the list gone the next notification sent gets id 1 again.
    ReadListForChange(store_, kScheduledKey);  // an unreadable list is kept aside, not dropped
    store_.Report(store_.DeleteKey(kScheduledKey));
}

NotificationCenter Center(Engine& engine) { return NotificationCenter(engine.store()); }

// `nowLocalSeconds` must be on the same local-time scale as the stored fire times, since the two
// are compared directly to mark an entry as due.
void WriteNotifications(const KeyValueStore& store, double nowLocalSeconds, std::ostream& out) {
    std::string problem;
    nlohmann::json channels = ReadList(store, NotificationCenter::kChannelsKey, &problem);
    if (!problem.empty()) out << problem << "\n";
    // ReadList sets the text only on failure and never clears it, so without this a damaged
    // channel list would be reported a second time.
    problem.clear();
    nlohmann::json scheduled = ReadList(store, NotificationCenter::kScheduledKey, &problem);
    if (!problem.empty()) out << problem << "\n";
    // The count covers every array element, including those that are not objects and are skipped
    // below, so it can exceed the lines printed.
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
        // An entry whose fire time is missing or unreadable has time 0 and therefore shows as due.
        out << "  #" << n.Id << "  " << FormatDeviceDateTime(n.FireTime) << (n.FireTime <= nowLocalSeconds ? " (due)" : "")
            << "  [" << n.ChannelId << "]  \"" << n.Title << "\": \"" << n.Text << "\"  icons " << n.SmallIcon << "/"
            << n.LargeIcon << "\n";
    }
}

// Returns 0 when a listing was printed and 1 when the save could not be read, with the reason in
// `out`.
int ListNotifications(const std::string& dataDir, std::ostream& out) {
    const std::string path = dataDir + "/save.db";
    std::error_code ec;
    // No save file yet counts as empty lists, not as an error. The overload taking an error code
    // keeps a failing file system check from throwing.
    if (!std::filesystem::exists(path, ec)) {
        out << "Channels: 0\nScheduled notifications: 0\n";
        return 0;
    }
#ifdef TQ_NO_SQLITE
    out << "this build keeps no save file: " << path << "\n";
    return 1;
#else
    std::string warning;
    auto store = SqliteStore::Open(path, warning);
    if (!store) {
        out << "cannot open the save " << path << ": " << warning << "\n";
        return 1;
    }
    // A warning can come with a store that did open; it is printed and the listing goes on.
    if (!warning.empty()) out << warning << "\n";
    // The device's local clock: the wall clock shifted by the local time zone.
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is the number of seconds east of UTC, daylight saving included: at UTC+2 it is
    // 7200, so 1000000 becomes 1007200.
    const double now = static_cast<double>(t) + static_cast<double>(local.tm_gmtoff);
    WriteNotifications(*store, now, out);
    return 0;
#endif
}

}  // namespace tq::notifications
