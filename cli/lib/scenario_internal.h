#pragma once
// Pieces of the scenario runner shared between its source files.
#include <string>
#include <vector>

#include "cli/lib/scenario.h"

namespace tq::scenario {

// Splits a line into tokens; throws ParseError for an unterminated string or a bad escape.
std::vector<Token> Tokenize(const std::string& line);

// One field or index step of an address.
struct AddressStep {
    bool isIndex = false;
    std::string name;
    std::size_t index = 0;
};
// Reads ".a[1].b"; throws ParseError when malformed.
std::vector<AddressStep> ParseSteps(const std::string& steps);
Address ParseAddress(const std::string& text);
// The live components of a type in the loaded scenes: those on active objects, then the others.
std::vector<Component*> LiveComponents(Engine& e, const TypeInfo& type);

// A numeric token: true with the value when the whole text is a number.
bool ParseNumber(const std::string& text, double& out);
// A whole number that an int holds (a scene's build index): true with it. "1e300" is not one.
bool ParseIndex(const std::string& text, int& out);
// A LOW..HIGH range: true with both ends when the whole text is one.
bool ParseRange(const std::string& text, double& low, double& high);
// A range with a $NAME at either end ("$coins..$coins+50"): true with it read into e; throws
// ParseError when an end is neither. False when the text is no such range.
bool ReadVarRange(const std::string& text, Expected& e);
// A number as text shows it: "12", "0.5", "1,234.5" is read as 1234.5.
bool ReadNumberFromText(const std::string& text, double& out);
std::string FormatNumber(double d);

// Kept by the session: whether the running app was ended by the script's `app quit` rather than
// by the game (`expect quit` tells them apart).
struct ScriptQuit {
    bool byScript = false;
};

struct ScriptStep {
    int line = 0;
    std::string text;  // the command as written, without its comment
    Step step;
    // `repeat N` opens a block that `end` closes; each names the other's index in the steps.
    enum class Flow { Step, Repeat, End };
    Flow flow = Flow::Step;
    long long count = 0;      // Repeat: how many rounds
    std::size_t partner = 0;  // Repeat: its End; End: its Repeat
};

struct Script {
    std::string file;
    std::string dir;
    std::vector<ScriptStep> steps;
};

// Every registered command and condition, by name, with its usage ("frames N").
std::vector<std::pair<std::string, std::string>> RegisteredCommands();
std::vector<std::pair<std::string, std::string>> RegisteredConditions();

// Reads a whole script. On a malformed line: false, with its number, text and the message.
bool ParseScript(const std::string& file, const std::string& source, Script& out, int& errorLine,
                 std::string& errorText, std::string& error);

}  // namespace tq::scenario
