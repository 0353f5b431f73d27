/*
 * Turns the command line into a call of one command and passes back its exit status. Main declares
 * the options and subcommands with CLI11, bound to its own locals, parses once, and then asks
 * which subcommand was seen; with none it ends in Play. The shared options travel in a Common,
 * whose Content() and Data() fill in a default at the moment a command asks. Run and Demo read
 * dataDir directly instead, so that a missing --data-dir reaches them as an empty string.
 */
#include "cli/lib/commands.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <iostream>
#include <optional>

#include "cli/lib/check_command.h"
#include "cli/lib/demo_command.h"
#include "cli/lib/game_session.h"
#include "cli/lib/play.h"
#include "cli/lib/prefs_command.h"
#include "cli/lib/scenario_runner.h"
#include "cli/lib/serve.h"
#include "cli/lib/serve_files.h"
#include "engine/sqlite_store.h"
#include "platform/notifications/notifications.h"

namespace tq::cli {

namespace {

// Exit statuses of every command: 0 done, 1 a runtime failure, 2 a command line that does not read.
constexpr int kUsageError = 2;

// The shared options as they were given: an empty string or an unset seed means the option was
// absent. The accessors work out a default without storing it, so that difference is still there
// for the commands that need it.
struct Common {
    std::string dataDir;  // empty: not given
    std::string contentDir;
    std::optional<std::uint32_t> seed;
    std::string builtInContent;
    std::string builtInWeb;

    std::string Content() const { return contentDir.empty() ? DefaultContentDir(builtInContent) : contentDir; }
    std::string Data() const { return dataDir.empty() ? DefaultDataDir() : dataDir; }
};

// The demo plays on a fresh in-memory save unless a data directory is given.
int Demo(const Common& c, bool realtime) {
    demo::DemoOptions o;
    o.contentDir = c.Content();
    o.dataDir = c.dataDir;
    o.seed = c.seed;
    // Progress is drawn only when realtime is off, so the two never hold together. With the output
    // piped both are false: `demo --realtime > log` warns on standard error and plays in simulated
    // time.
    o.realtime = realtime && isatty(STDOUT_FILENO) != 0;
    o.progress = !o.realtime && isatty(STDOUT_FILENO) != 0;
    if (realtime && !o.realtime) std::cerr << "--realtime needs a terminal on standard output; playing in simulated time\n";
    return demo::RunDemo(o, std::cout, std::cerr);
}

// Without a terminal to play in, the game shows itself: the demo.
int Play(const Common& c) {
    // Both ends must be terminals, so keys from a pipe or a screen sent to a file lead to the
    // demo. A given --data-dir is still used there; without one the demo gets its in-memory save,
    // not the default directory that play would open.
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        std::cerr << "no terminal to play in: running torquelle demo\n";
        return Demo(c, false);
    }
    return play::RunPlay({c.Content(), c.Data(), c.seed}, std::cerr);
}

int Run(const Common& c, const std::vector<std::string>& files) {
    scenario::RunnerOptions o;
    o.contentDir = c.Content();
    o.dataDir = c.dataDir;  // scripts play on a fresh in-memory save unless a data directory is given
    o.seed = c.seed;
    return scenario::RunScripts(files, o, std::cout);
}

// Opens the save of the data directory, or says why it cannot.
std::shared_ptr<KeyValueStore> OpenSave(const Common& c) {
    // The message is printed whether or not a store came back, so it does not by itself mean
    // failure. A null store is passed on, and the caller has to test for it.
    std::string message;
    auto store = OpenStore(c.Data(), message);
    if (!message.empty()) std::cerr << message << "\n";
    return store;
}

}  // namespace

int Main(int argc, char** argv, const std::string& builtInContentDir, const std::string& builtInWebDir) {
    CLI::App app{"Torquelle: a car-driving game, played in the terminal or headless"};
    app.name("torquelle");
    // Zero subcommands are allowed, which is how a bare `torquelle` gets to Play at the end.
    app.require_subcommand(0, 1);
    // Common options may stand before or after the command.
    app.fallthrough();
    // The options write into these locals while app.parse runs, so nothing that depends on them
    // may be worked out before that call.
    Common common;
    common.builtInContent = builtInContentDir;
    common.builtInWeb = builtInWebDir;
    std::uint32_t seed = 0;
    app.add_option("--data-dir", common.dataDir,
                   "where the save, the analytics log and the notification schedule live (default "
                   "$XDG_DATA_HOME/torquelle or ~/.local/share/torquelle)");
    app.add_option("--content", common.contentDir, "the content folder (default: the installed game)");
    CLI::Option* seedOption = app.add_option("--seed", seed, "the random seed");

    CLI::App* play = app.add_subcommand("play", "play in the terminal (the default)");
    CLI::App* demo = app.add_subcommand("demo", "a headless session on autopilot");
    bool realtime = false;
    demo->add_flag("--realtime", realtime, "play at wall-clock speed in the play view");
    CLI::App* serve = app.add_subcommand("serve", "play in a browser: serve the game's page on this machine");
    serve::ServeOptions serveOptions;
    std::string webDir;
    serve->add_option("--port", serveOptions.port, "the port to listen on; 0 picks a free one")->default_val(8080);
    serve->add_option("--host", serveOptions.host,
                      "open to a network on this address of the machine (with a session token); default: "
                      "this machine only (127.0.0.1)");
    serve->add_option("--web", webDir, "the page folder (default: the installed page)");
    serve->add_flag("--autopilot", serveOptions.autopilot, "levels drive themselves (for tests)");
    serve->add_flag("--start-now", serveOptions.startNow,
                    "start the game at once (by default it waits before its first frame for the first page)");
    serve->fallthrough();
    CLI::App* run = app.add_subcommand("run", "play scenario scripts and check what they expect");
    std::vector<std::string> files;
    run->add_option("FILE", files, "scenario scripts (.tqs)")->required();
    run->footer(scenario::ScriptHelp());

    CLI::App* prefs = app.add_subcommand("prefs", "inspect and edit the player's save");
    // Exactly one prefs subcommand is required. The dispatch below relies on it: after list, get,
    // set and delete have been ruled out, the last else can only mean reset.
    prefs->require_subcommand(1);
    // One key serves get, set and delete, since a run takes just one of them.
    std::string key, type, value;
    bool yes = false;
    CLI::App* prefsList = prefs->add_subcommand("list", "every saved value");
    CLI::App* prefsGet = prefs->add_subcommand("get", "one saved value");
    prefsGet->add_option("KEY", key)->required();
    CLI::App* prefsSet = prefs->add_subcommand("set", "save a value");
    prefsSet->add_option("KEY", key)->required();
    // The type is checked while parsing, so PrefsSet receives one of these three words. The value
    // is passed on as typed text.
    prefsSet->add_option("TYPE", type, "int, float or string")->required()->check(CLI::IsMember({"int", "float", "string"}));
    prefsSet->add_option("VALUE", value)->required();
    CLI::App* prefsDelete = prefs->add_subcommand("delete", "delete a saved value");
    prefsDelete->add_option("KEY", key)->required();
    CLI::App* prefsReset = prefs->add_subcommand("reset", "delete every saved value");
    prefsReset->add_flag("--yes,-y", yes, "do not ask for confirmation");
    for (CLI::App* sub : {prefsList, prefsGet, prefsSet, prefsDelete, prefsReset}) sub->fallthrough();

    CLI::App* check = app.add_subcommand("check", "validate the content files");
    std::string checkDir;
    check->add_option("DIR", checkDir, "the content folder (default: the game's)");
    CLI::App* notifications = app.add_subcommand("notifications", "list the reminders scheduled on this device");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A word that is no command gets a message naming it; other faults keep the parser's own.
        const auto extra = app.remaining();
        // A leftover counts as a mistyped command only without a leading dash: `torquelle plya` is
        // named in the message below, while `torquelle --sede` is left to the parser.
        const bool word = !extra.empty() && !extra.front().empty() && extra.front()[0] != '-';
        // No subcommand was taken, so the word stood where a command belongs. In `torquelle play
        // x` a command was taken, and the parser's own message is used.
        if (word && app.get_subcommands().empty()) {
            std::cerr << "unknown command \"" << extra.front() << "\" (commands: play, serve, demo, run, prefs, check, notifications)\n";
        } else if (word && prefs->parsed() && prefs->get_subcommands().empty()) {
            std::cerr << "unknown prefs command \"" << extra.front() << "\" (prefs list, get, set, delete, reset)\n";
        } else {
            // The parser's message; --help and --version are its "errors" that succeed.
            return app.exit(e) == 0 ? 0 : kUsageError;
        }
        std::cerr << "Run with --help for more information.\n";
        return kUsageError;
    }
    // A plain integer cannot show whether --seed was given, so the option's count decides: `--seed
    // 0` sets the seed 0, no option leaves it unset.
    if (seedOption->count() > 0) common.seed = seed;

    if (run->parsed()) return Run(common, files);
    if (serve->parsed()) {
        // Unlike run and demo, serve gets the defaults filled in, so without --data-dir it works
        // on the default save.
        serveOptions.contentDir = common.Content();
        serveOptions.dataDir = common.Data();
        serveOptions.webDir = webDir.empty() ? serve::DefaultWebDir(common.builtInWeb) : webDir;
        serveOptions.seed = common.seed;
        return serve::RunServe(serveOptions, std::cout, std::cerr);
    }
    if (demo->parsed()) return Demo(common, realtime);
    if (check->parsed()) {
        const std::string dir = checkDir.empty() ? common.Content() : checkDir;
        // Tested after the default has been filled in, so a default that found nothing is caught
        // too. The status is 1 and not 2, because the command line itself did read.
        if (dir.empty()) {
            std::cerr << "no content folder found: give one, torquelle check DIR\n";
            return 1;
        }
        return RunCheck(dir, std::cout);
    }
    if (notifications->parsed()) return notifications::ListNotifications(common.Data(), std::cout);
    if (prefs->parsed()) {
        auto store = OpenSave(common);
        if (!store) return 1;
        if (prefsList->parsed()) return PrefsList(*store, std::cout);
        if (prefsGet->parsed()) return PrefsGet(*store, key, std::cout, std::cerr);
        // list and get have returned by now; the three commands that change the save go on to the
        // cleanup below.
        int status = 0;
        if (prefsSet->parsed())
            status = PrefsSet(*store, key, type, value, std::cout, std::cerr);
        else if (prefsDelete->parsed())
            status = PrefsDelete(*store, key, std::cout, std::cerr);
        else
            status = PrefsReset(*store, yes, common.Data(), std::cin, std::cout, std::cerr);
        // A command that failed where there was no save leaves none behind.
        if (status != 0)
            if (auto* sqlite = dynamic_cast<SqliteStore*>(store.get())) sqlite->CloseAndDiscardIfEmpty();
        return status;
    }
    (void)play;
    return Play(common);
}

}  // namespace tq::cli
