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

// A word as parse_script reads it back, whatever it holds: quoted, with \" and \\ escapes.
std::string quote_word(const std::string& word);

// Empty when `words` are a well-formed step that acts on the game, as a recording keeps its
// inputs (not `expect`, `fps`, `frames` or `wait`), and may run where it stands (`opened`: an
// `open` came before it); else what is wrong with it.
std::string check_input(const std::vector<std::string>& words, bool opened);

}  // namespace rb
