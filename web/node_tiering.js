// Put before the headless commands' module (--pre-js), so it holds when the module is compiled.
// Node compiles each function first with its baseline compiler and again with its optimising one
// once the function has run for a budget of about this many bytes of code. At node's own budget
// (1.8 MB) a scenario also optimises the code that only loads scenes (JSON, pictures, animation
// graphs): on one core that compile time was 8-19 % of a short or middling scenario's run, and
// the larger budget left the longest scenario's run unchanged.
require("v8").setFlagsFromString("--wasm-tiering-budget=10000000");
