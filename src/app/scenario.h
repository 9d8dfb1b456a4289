#pragma once
// A headless scenario script: one step per line, words separated by spaces, "quoted words"
// with \" and \\ escapes. A line whose first word starts with '#' is a comment, as is the
// rest of a line after a lone '#' word; a later word like "#Player" names a tag.

#include <string>
#include <variant>
#include <vector>

namespace rb {

struct ScriptStep {
    int line = 0;
    std::vector<std::string> words;
};

struct ScriptError {
    std::string message;  // "FILE:LINE: what is wrong"
};

struct Script {
    std::string file;
    std::vector<ScriptStep> steps;
};

// Splits the text into steps and checks each step's name and argument count and types.
// `opened`: the text goes on a run whose first scene is open (a pilot's steps).
std::variant<Script, ScriptError> parse_script(const std::string& text, const std::string& file, bool opened = false);

}  // namespace rb
