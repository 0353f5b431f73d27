#pragma once
// `torquelle prefs list|get|set|delete|reset`: the player's save, read and edited from the shell.
// Each returns the exit status; results go to out, problems to err.
#include <iosfwd>
#include <string>

#include "engine/kv_store.h"

namespace tq::cli {

// Every key, sorted: "KEY TYPE VALUE", strings in double quotes; a key in double quotes when it
// holds a space. Control characters, and bytes that are no UTF-8 character, are written escaped
// (\n, \u001b, \xff; a backslash doubled), in keys and values alike, by list and get.
int PrefsList(const KeyValueStore& store, std::ostream& out);
// The value alone (a string unquoted, escaped as list escapes it), or a message and 1 when the key
// is absent.
int PrefsGet(const KeyValueStore& store, const std::string& key, std::ostream& out, std::ostream& err);
// TYPE is int (32-bit), float or string; the value must read as that type in full, else 2 (a usage
// error) with the reason. 1 when the save cannot store it.
int PrefsSet(KeyValueStore& store, const std::string& key, const std::string& type, const std::string& value,
             std::ostream& out, std::ostream& err);
int PrefsDelete(KeyValueStore& store, const std::string& key, std::ostream& out, std::ostream& err);
// Deletes every key once the user confirms on `in` (or at once with yes). `where` names the save.
int PrefsReset(KeyValueStore& store, bool yes, const std::string& where, std::istream& in, std::ostream& out,
               std::ostream& err);

// A stored value as the prefs command shows it: 150, 0.5, "text" (quoted when quoteStrings), escaped.
std::string FormatStored(const StoredValue& v, bool quoteStrings);

}  // namespace tq::cli
