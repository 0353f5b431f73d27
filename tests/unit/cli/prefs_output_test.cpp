// `prefs list` and `prefs get` show what a save holds without the terminal acting on it: control
// characters and bytes that are no UTF-8 character come out escaped, and keys with spaces quoted.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/lib/prefs_command.h"

namespace {

TEST(PrefsOutput, ControlCharactersAreEscapedAndKeysWithSpacesQuoted) {
    tq::MemoryStore store;
    store.Set("Coins", std::int32_t{5});
    store.Set("my key", std::string("plain"));
    store.Set("clear\x1b[2Jscreen", std::string("x"));
    store.Set("Name", std::string("Ann \"A\" Lee, caf\xc3\xa9"));
    store.Set("Tricks", std::string("bell\a tab\t cr\r nl\n del\x7f csi\xc2\x9b"
                                    "31m bad\xff\xc3 back\\slash"));
    std::ostringstream list;
    EXPECT_EQ(tq::cli::PrefsList(store, list), 0);
    EXPECT_EQ(list.str(),
              "Coins int 5\n"
              "Name string \"Ann \\\"A\\\" Lee, caf\xc3\xa9\"\n"
              "Tricks string \"bell\\u0007 tab\\t cr\\r nl\\n del\\u007f csi\\u009b31m bad\\xff\\xc3 back\\\\slash\"\n"
              "\"clear\\u001b[2Jscreen\" string \"x\"\n"
              "\"my key\" string \"plain\"\n");

    const std::vector<std::pair<std::string, std::string>> got = {
        {"Tricks", "bell\\u0007 tab\\t cr\\r nl\\n del\\u007f csi\\u009b31m bad\\xff\\xc3 back\\\\slash\n"},
        {"Name", "Ann \"A\" Lee, caf\xc3\xa9\n"},
        {"clear\x1b[2Jscreen", "x\n"},
    };
    for (const auto& [key, want] : got) {
        std::ostringstream out, err;
        EXPECT_EQ(tq::cli::PrefsGet(store, key, out, err), 0);
        EXPECT_EQ(out.str(), want);
    }
}

}  // namespace
