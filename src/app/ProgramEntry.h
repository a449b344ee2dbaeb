// The program's entry rules: which command-line tool, if any, a start runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The command line as the process received it, copied before the application object exists
// (Qt removes some options from argv): args[0] the program path, args[1] the option, args[2]
// the output path. Set once by main.
extern std::vector<std::string> args;

enum class Tool { icon, siteArt, teaserArt, dmgArt, renderParts, renderUI, blogArt, promoVideo };

struct ToolOption {
    const char* option;
    Tool tool;
};

// The eight tool options in the order they are tried.
extern const ToolOption toolOptions[8];

// The tool a command line runs: args[1] must equal one option exactly (case-sensitive) and an
// output path must follow; anything else starts the application.
std::optional<Tool> toolFor(const std::vector<std::string>& arguments);

// Runs a tool with args[2] as its output path and returns the process exit status.
int runTool(Tool tool, int argc, char** argv);
