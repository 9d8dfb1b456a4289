/*
 * Writes small scene folders into a temporary directory, loads them with SceneLibrary and checks
 * either the reported errors or the entities built from them. In the fixture, write() lays out the
 * files, load() writes and then fills errors_, and expect_errors() compares that list by file,
 * JSON pointer and message fragments. Three parameterized tables feed this path with bad field
 * values, bad files and oversized or deeply nested input. Separate tests cover name suggestions, a
 * good scene built twice, setting references and the asset files a scene names. Files stay in the
 * folder between two writes of one test unless they are overwritten or removed.
 */
#include "engine/scene_file.h"
#include "engine/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/asset_files.h"
#include "engine/entity.h"
#include "engine/text.h"
#include "engine/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "kits/shooter/crosshair.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// One field of every kind a scene can set, and a handler of each shape.
class Gadget : public rb::Component {
public:
    // The starting values of count and speed are asserted later: crates leave both fields out and
    // must show 5 and 1.5, and a click of add with -1 must bring 5 to 4.
    std::int32_t count = 5;
    float speed = 1.5f;
    bool armed = false;
    std::string title = "none";
    glm::vec3 offset{0.0f};
    glm::vec4 tint{1.0f};
    std::vector<std::int32_t> steps;
    rb::Ref<rb::Entity> buddy;
    // Typed as a Label, so a reference to it must name the component and the type must match; a
    // Button here is refused with "this field holds a Label, not a Button".
    rb::Ref<rb::Label> caption;
    rb::TemplateRef popup;

    // The two handlers differ in whether they take an argument, which the click cases use: an
    // "arg" given to reset and a missing one for add are both errors.
    void reset() { count = 0; }
    void add(std::int32_t n) { count += n; }

    // Ties each member to the key that scene files use. A field that is not listed here would be
    // reported as unknown when a scene sets it.
    static void describe(rb::Describe<Gadget>& d) {
        d.field<&Gadget::count>("count");
        d.field<&Gadget::speed>("speed");
        d.field<&Gadget::armed>("armed");
        d.field<&Gadget::title>("title");
        d.field<&Gadget::offset>("offset");
        d.field<&Gadget::tint>("tint");
        d.field<&Gadget::steps>("steps");
        d.field<&Gadget::buddy>("buddy");
        d.field<&Gadget::caption>("caption");
        d.field<&Gadget::popup>("popup");
        // The order of the two handlers is visible: one case expects the message to list
        // "handlers: reset, add".
        d.handler<&Gadget::reset>("reset");
        d.handler<&Gadget::add>("add");
    }
};

// Registries live as long as the process, so the test binary keeps one.
const rb::Registry& registry() {
    // Two function statics: the registry itself, and a flag whose initializer fills it. The flag
    // is initialized once per process, so repeated calls cannot register a type twice.
    static rb::Registry types;
    static const bool registered = [] {
        rb::register_engine_types(types);
        types.add<Gadget>("Gadget");
        types.add<rb::Crosshair>("Crosshair");  // a kit's type that names a sprite
        return true;
    }();
    (void)registered;
    return types;
}

// Paths relative to the scenes folder, and their text. "@OUT@" in a path or text is the folder
// that holds the scenes folder; a text "-> TARGET" makes a symlink to TARGET.
using Files = std::vector<std::pair<std::string, std::string>>;

// file is relative to the scenes folder and pointer is the JSON pointer inside it. An empty
// pointer stands for the file as a whole, as for text that is not valid JSON.
struct Expected {
    std::string file;
    std::string pointer;
    std::vector<std::string> says;  // fragments the message must contain
};

// An empty list gives a marker line instead of nothing, so a failure that expected errors and got
// none still reads clearly.
std::string listing(const std::vector<rb::SceneError>& errors) {
    std::string out;
    for (const rb::SceneError& e : errors) out += "  " + e.text() + "\n";
    return out.empty() ? "  (no errors)\n" : out;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty: it would match at each step and the
// loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class SceneFileTest : public testing::Test {
protected:
    // The scenes folder sits one level below the temporary root, so a case file named
    // "../outside.json" lands outside the scenes folder and yet inside the directory that is
    // removed afterwards.
    SceneFileTest() {
        scenes_ = root_ / "scenes";
    }

    // Returns nothing because the ASSERT macros can only be used in a void function. The file
    // system calls take no error code and so throw on failure, for example when a symlink is to be
    // made where one already exists.
    void write(const Files& files) {
        ASSERT_FALSE(root_.empty()) << "no temporary folder";
        fs::create_directories(scenes_);
        bool has_build = false;
        for (const auto& [name, raw] : files) {
            // Both the name and the text are expanded, so a case can put an absolute path into a
            // scene or a link target without knowing where the temporary folder is.
            const fs::path path = scenes_ / replace_all(name, "@OUT@", root_.string());
            const std::string text = replace_all(raw, "@OUT@", root_.string());
            fs::create_directories(path.parent_path());
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The target is not checked, which lets a case make a link that leads nowhere.
            if (text.rfind("-> ", 0) == 0) {
                fs::create_symlink(text.substr(3), path);
            } else {
                // Binary mode keeps picture bytes as they are. The temporary stream is closed at
                // the end of the statement, so the content is on its way to the file system before
                // the loader opens it.
                std::ofstream(path, std::ios::binary) << text;
            }
            has_build = has_build || name == "build.json";
        }
        // A case that brings no build.json gets one that lists s.json as the single scene. The
        // other cases must list their scenes themselves.
        if (!has_build) std::ofstream(scenes_ / "build.json") << R"({ "scenes": ["s.json"] })";
    }

    // Clears the errors of an earlier load first, so the list describes this call alone. Loading
    // uses the overload without settings; a test that needs settings calls write() and the loader
    // itself.
    std::unique_ptr<rb::SceneLibrary> load(const Files& files) {
        write(files);
        errors_.clear();
        return rb::SceneLibrary::load(scenes_, registry(), errors_);
    }

    // Every expected error is reported, with no others beside them.
    void expect_errors(const std::vector<Expected>& expected) {
        // The size check catches surplus errors and the loop catches missing ones. The order of
        // the reported errors is not compared.
        EXPECT_EQ(errors_.size(), expected.size()) << "reported:\n" << listing(errors_);
        for (const Expected& want : expected) {
            // File and pointer must match exactly, while the message needs only to contain the
            // fragments, in whatever order. Rewording the rest of a message breaks no case.
            const bool found = std::any_of(errors_.begin(), errors_.end(), [&](const rb::SceneError& e) {
                return e.file == want.file && e.pointer == want.pointer &&
                       std::all_of(want.says.begin(), want.says.end(),
                                   [&](const std::string& s) { return e.message.find(s) != std::string::npos; });
            });
            std::string says;
            for (const std::string& s : want.says) says += " [" + s + "]";
            EXPECT_TRUE(found) << "missing: " << want.file << " " << want.pointer << " saying" << says << "\nreported:\n"
                               << listing(errors_);
        }
    }

    // The order also matters for construction: root_ takes its value from temp_, which therefore
    // has to be declared, and so built, before it.
    rb::test::TempDir temp_{"rb_scene_file"};  // first: removed after the members below
    fs::path root_ = temp_.path();
    fs::path scenes_;
    std::vector<rb::SceneError> errors_;
};

// --- one field of the scene given a bad value ---

struct FieldCase {
    // Becomes the test's name, so it must be unique in the table and use only letters, digits and
    // underscores.
    const char* name;
    const char* type;   // the component carrying the field
    const char* field;
    // Pasted into the scene unchanged, so a JSON string needs its own quotes: R"("3")" is a
    // string, while 3 would be a number.
    const char* value;  // JSON
    const char* where;  // the pointer below the field
    std::vector<std::string> says;
};

// GoogleTest finds this overload by argument type and prints the row's name; without it the struct
// would be shown as raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// SceneFileTest is a plain test fixture that the TEST_F cases share, so the parameter comes in
// through a second base instead of TestWithParam.
class FieldValueTest : public SceneFileTest, public testing::WithParamInterface<FieldCase> {};

TEST_P(FieldValueTest, IsReportedAtTheFieldWithWhatWasExpected) {
    const FieldCase& c = GetParam();
    // X carries the field under test; G has a Gadget and no Label, L has a Label.
    const std::string scene = std::string(R"({ "entities": [
        { "name": "X", "components": [ { "type": ")") + c.type + R"(", "fields": { ")" + c.field + R"(": )" + c.value +
                              R"( } } ] },
        { "name": "G", "components": [ { "type": "Gadget" } ] },
        { "name": "L", "components": [ { "type": "Label" } ] } ] })";
    load({{"s.json", scene}});
    // For a bad second element of steps, the field "steps" and the row's "/1" give
    // /entities/0/components/0/fields/steps/1. An empty third part means the error is at the field
    // itself.
    expect_errors({{"s.json", std::string("/entities/0/components/0/fields/") + c.field + c.where, c.says}});
}

// Only the common start of the message. Rows add a second fragment such as "a string" or "an
// object" for what was found.
const char* const no_ref_key = R"(expected { "ref": PATH }, got)";

// The number rows sit at the edges. 2147483648 and -2147483649 are one beyond int32 on either
// side; 18446744073709551615 is the largest unsigned 64-bit value and would turn into -1 if it
// were cast to a signed type before the range check. 1e39 fits a double but not a float, whose
// largest value is about 3.4e38. A vector of the wrong length is reported at the field, one with
// an element out of float range at that element. A missing key is reported where it would stand,
// as in "/0/handler", but a missing "arg" at the binding itself.
INSTANTIATE_TEST_SUITE_P(
    SceneFile, FieldValueTest,
    testing::Values(
        FieldCase{"int_given_string", "Gadget", "count", R"("3")", "", {"expected an integer (int32), got a string"}},
        FieldCase{"int_above_int32", "Gadget", "count", "2147483648", "", {"expected an integer (int32), got a number"}},
        FieldCase{"int_below_int32", "Gadget", "count", "-2147483649", "", {"expected an integer (int32), got a number"}},
        FieldCase{"int_far_above_int32", "Gadget", "count", "18446744073709551615", "", {"expected an integer (int32)"}},
        FieldCase{"int_given_fraction", "Gadget", "count", "1.5", "", {"expected an integer (int32), got a number with a fraction"}},
        FieldCase{"float_given_bool", "Gadget", "speed", "true", "", {"expected a number, got a boolean"}},
        FieldCase{"float_given_string", "Gadget", "speed", R"("fast")", "", {"expected a number, got a string"}},
        FieldCase{"float_out_of_range", "Gadget", "speed", "1e39", "", {"out of float range"}},
        FieldCase{"bool_given_number", "Gadget", "armed", "1", "", {"expected true or false, got a number"}},
        FieldCase{"bool_given_string", "Gadget", "armed", R"("true")", "", {"expected true or false, got a string"}},
        FieldCase{"string_given_number", "Gadget", "title", "5", "", {"expected a string, got a number"}},
        FieldCase{"string_given_null", "Gadget", "title", "null", "", {"expected a string, got null"}},
        FieldCase{"vec3_with_two_numbers", "Gadget", "offset", "[1, 2]", "", {"expected [x, y, z], got a list"}},
        FieldCase{"vec3_with_four_numbers", "Gadget", "offset", "[1, 2, 3, 4]", "", {"expected [x, y, z], got a list"}},
        FieldCase{"vec3_with_a_string", "Gadget", "offset", R"([1, 2, "3"])", "", {"expected [x, y, z]"}},
        FieldCase{"vec3_out_of_float_range", "Gadget", "offset", "[1, -1e39, 3]", "/1", {"got -1e+39, which is out of float range"}},
        FieldCase{"colour_with_three_numbers", "Label", "color", "[1, 0, 0]", "", {"expected [x, y, z, w] or [r, g, b, a], got a list"}},
        FieldCase{"colour_given_object", "Gadget", "tint", R"({ "r": 1 })", "", {"expected [x, y, z, w] or [r, g, b, a], got an object"}},
        FieldCase{"list_given_number", "Gadget", "steps", "5", "", {"expected a list, got a number"}},
        FieldCase{"list_element_string", "Gadget", "steps", R"([1, "two", 3])", "/1", {"expected an integer (int32), got a string"}},
        FieldCase{"list_element_fraction", "Gadget", "steps", "[1, 2, 2.5]", "/2", {"expected an integer (int32)"}},
        FieldCase{"entity_ref_given_string", "Gadget", "buddy", R"("L")", "", {no_ref_key, "a string"}},
        FieldCase{"entity_ref_without_ref", "Gadget", "buddy", R"({ "path": "L" })", "", {no_ref_key, "an object"}},
        FieldCase{"entity_ref_with_component", "Gadget", "buddy", R"({ "ref": "L", "component": "Label" })", "/component",
                  {R"(unknown key "component")"}},
        FieldCase{"entity_ref_path_number", "Gadget", "buddy", R"({ "ref": 7 })", "/ref", {"expected a path of entity names"}},
        FieldCase{"entity_ref_path_empty", "Gadget", "buddy", R"({ "ref": "" })", "/ref", {"expected a path of entity names"}},
        FieldCase{"ref_to_no_entity", "Gadget", "buddy", R"({ "ref": "Nope" })", "/ref", {R"(no entity at "Nope")"}},
        FieldCase{"ref_to_no_child", "Gadget", "buddy", R"({ "ref": "G/Nope" })", "/ref", {R"(no entity at "G/Nope")"}},
        FieldCase{"dot_outside_template", "Gadget", "buddy", R"({ "ref": "." })", "/ref", {"allowed only inside templates"}},
        FieldCase{"dot_child_outside_template", "Gadget", "buddy", R"({ "ref": "./L" })", "/ref", {"allowed only inside templates"}},
        FieldCase{"component_ref_without_type", "Gadget", "caption", R"({ "ref": "L" })", "/component",
                  {R"(needs "component")"}},
        FieldCase{"component_ref_unknown_type", "Gadget", "caption", R"({ "ref": "L", "component": "Lable" })", "/component",
                  {R"(unknown component type "Lable")", R"(did you mean "Label"?)"}},
        FieldCase{"component_ref_other_type", "Gadget", "caption", R"({ "ref": "L", "component": "Button" })", "/component",
                  {"this field holds a Label, not a Button"}},
        FieldCase{"component_ref_entity_lacks_it", "Gadget", "caption", R"({ "ref": "G", "component": "Label" })", "/ref",
                  {R"(the entity at "G" has no Label)"}},
        FieldCase{"template_ref_given_string", "Gadget", "popup", R"("Pop")", "", {R"(expected { "template": NAME }, got a string)"}},
        FieldCase{"template_ref_to_no_template", "Gadget", "popup", R"({ "template": "Nope" })", "/template",
                  {R"(no template named "Nope")", "there are no templates"}},
        FieldCase{"clicks_given_object", "Button", "onClick", "{}", "", {R"(expected a list of { "target": PATH)", "an object"}},
        FieldCase{"click_given_number", "Button", "onClick", "[5]", "/0", {R"(expected { "target": PATH)", "a number"}},
        FieldCase{"click_without_handler", "Button", "onClick", R"([{ "target": "G", "component": "Gadget" }])", "/0/handler",
                  {R"(needs "handler")"}},
        FieldCase{"click_unknown_key", "Button", "onClick",
                  R"([{ "target": "G", "component": "Gadget", "handler": "reset", "when": 1 }])", "/0/when",
                  {R"(unknown key "when")"}},
        FieldCase{"click_no_such_handler", "Button", "onClick", R"([{ "target": "G", "component": "Gadget", "handler": "rest" }])",
                  "/0/handler", {R"(Gadget has no handler "rest")", R"(did you mean "reset"?)", "handlers: reset, add"}},
        FieldCase{"click_arg_not_taken", "Button", "onClick",
                  R"([{ "target": "G", "component": "Gadget", "handler": "reset", "arg": 1 }])", "/0/arg",
                  {"Gadget.reset takes no argument"}},
        FieldCase{"click_arg_missing", "Button", "onClick", R"([{ "target": "G", "component": "Gadget", "handler": "add" }])",
                  "/0", {"Gadget.add takes one int"}},
        FieldCase{"click_arg_string", "Button", "onClick",
                  R"([{ "target": "G", "component": "Gadget", "handler": "add", "arg": "1" }])", "/0/arg",
                  {"expected an integer (int32), got a string"}},
        FieldCase{"click_arg_above_int32", "Button", "onClick",
                  R"([{ "target": "G", "component": "Gadget", "handler": "add", "arg": 2147483648 }])", "/0/arg",
                  {"expected an integer (int32)"}},
        FieldCase{"click_unknown_component", "Button", "onClick", R"([{ "target": "G", "component": "Gadjet", "handler": "add" }])",
                  "/0/component", {R"(unknown component type "Gadjet")", R"(did you mean "Gadget"?)"}},
        FieldCase{"click_target_lacks_component", "Button", "onClick",
                  R"([{ "target": "L", "component": "Gadget", "handler": "reset" }])", "/0/target",
                  {R"(the entity at "L" has no Gadget)"}},
        FieldCase{"click_target_no_entity", "Button", "onClick",
                  R"([{ "target": "Nope", "component": "Gadget", "handler": "reset" }])", "/0/target",
                  {R"(no entity at "Nope")"}},
        FieldCase{"click_target_dot_outside_template", "Button", "onClick",
                  R"([{ "target": ".", "component": "Gadget", "handler": "reset" }])", "/0/target",
                  {"allowed only inside templates"}},
        FieldCase{"engine_bool_given_string", "Button", "interactable", R"("no")", "", {"expected true or false, got a string"}}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// --- whole files: build order, structure, templates ---

struct FileCase {
    const char* name;
    // May leave out build.json, in which case write() adds the default one, and may reach beside
    // the scenes folder with "../".
    Files files;
    // An empty list means the files must load without a single error, which the rows ending in
    // "are_fine" use.
    std::vector<Expected> errors;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// A class of its own, although the hostile files use the same kind of row: GoogleTest ties a table
// to a suite by the class name, so each table gets its own test.
class SceneFilesTest : public SceneFileTest, public testing::WithParamInterface<FileCase> {};

// An error belongs to the file that holds the mistake, not to those that use it. In
// template_error_reported_once two scenes place T three times in all, and one error at
// templates/T.json is expected.
TEST_P(SceneFilesTest, ReportsEveryErrorWithFileAndPointer) {
    load(GetParam().files);
    expect_errors(GetParam().errors);
}

// Filler for rows whose mistake is in another file: it must load cleanly so that nothing else is
// reported. Placed outside the folder it makes sure that an entry is refused for its location and
// not for its content.
const char* const valid_scene = R"({ "entities": [ { "name": "Outside" } ] })";
const char* const leaves = "leaves the scenes folder";
// Reported at each placement that closes a loop, so a template that places itself in two spots
// gives two errors, and two templates that place each other twice give four.
const char* const endless = "places copies of itself without end";
// A Gadget whose buddy is an absolute path, which a template may not use.
const char* const absolute_ref = R"({ "type": "Gadget", "fields": { "buddy": { "ref": "T/Child" } } })";

// Lines and columns count from 1. In scene_not_json column 20 is the brace after the trailing
// comma. A position is that of the last character of the unexpected token: in template_not_json
// "x" takes columns 9 to 11 and 11 is reported. The rows about leaving the folder cover "..", an
// absolute path, a linked file, a linked parent folder and the folder itself, because a check of
// the text alone would miss the links. For an unknown key the pointer ends in that key, for a
// missing name it stops at the entity.
INSTANTIATE_TEST_SUITE_P(
    SceneFile, SceneFilesTest,
    testing::Values(
        FileCase{"scene_not_json",
                 {{"s.json", "{\n  \"entities\": [\n    { \"name\": \"A\", }\n  ]\n}\n"}},
                 {{"s.json", "", {"is not valid JSON: line 3, column 20"}}}},
        FileCase{"build_not_json",
                 {{"build.json", R"({ "scenes": ["s.json",] })"}},
                 {{"build.json", "", {"is not valid JSON: line 1, column 23"}}}},
        FileCase{"template_not_json",
                 {{"s.json", valid_scene}, {"templates/T.json", "{ \"name\": \"T\",\n\n  \"tag\" \"x\" }"}},
                 {{"templates/T.json", "", {"is not valid JSON: line 3, column 11"}}}},
        FileCase{"build_without_scenes",
                 {{"build.json", R"({ "scene": ["s.json"] })"}},
                 {{"build.json", "", {R"(expected { "scenes": [ FILE or null, ... ] })"}}}},
        FileCase{"build_unknown_key",
                 {{"build.json", R"({ "scenes": ["s.json"], "first": 0 })"}, {"s.json", valid_scene}},
                 {{"build.json", "/first", {R"(unknown key "first")"}}}},
        FileCase{"build_entry_number",
                 {{"build.json", R"({ "scenes": [null, 3] })"}},
                 {{"build.json", "/scenes/1", {"expected a scene file name or null, got a number"}}}},
        FileCase{"build_entry_missing_file",
                 {{"build.json", R"({ "scenes": ["gone.json"] })"}},
                 {{"gone.json", "", {"cannot be read"}}}},
        FileCase{"build_entry_parent",
                 {{"build.json", R"({ "scenes": ["../outside.json"] })"}, {"../outside.json", valid_scene}},
                 {{"build.json", "/scenes/0", {leaves}}}},
        FileCase{"build_entry_parent_through_subfolder",
                 {{"build.json", R"({ "scenes": ["sub/../../outside.json"] })"}, {"sub/x.json", valid_scene},
                  {"../outside.json", valid_scene}},
                 {{"build.json", "/scenes/0", {leaves}}}},
        FileCase{"build_entry_absolute",
                 {{"build.json", R"({ "scenes": ["@OUT@/outside.json"] })"}, {"../outside.json", valid_scene}},
                 {{"build.json", "/scenes/0", {leaves}}}},
        FileCase{"build_entry_symlink_outside",
                 {{"build.json", R"({ "scenes": ["link.json"] })"}, {"../outside.json", valid_scene},
                  {"link.json", "-> @OUT@/outside.json"}},
                 {{"build.json", "/scenes/0", {leaves}}}},
        FileCase{"build_entry_through_symlinked_folder",
                 {{"build.json", R"({ "scenes": ["inner/s.json"] })"}, {"../elsewhere/s.json", valid_scene},
                  {"inner", "-> @OUT@/elsewhere"}},
                 {{"build.json", "/scenes/0", {leaves}}}},
        FileCase{"build_entry_the_folder_itself",
                 {{"build.json", R"({ "scenes": ["."] })"}},
                 {{"build.json", "/scenes/0", {leaves}}}},
        FileCase{"scene_unknown_key",
                 {{"s.json", R"({ "entities": [], "prefabs": {} })"}},
                 {{"s.json", "/prefabs", {R"(unknown key "prefabs" in a scene)"}}}},
        FileCase{"entity_unknown_key",
                 {{"s.json", R"({ "entities": [ { "name": "A", "colour": [1, 0, 0, 1] } ] })"}},
                 {{"s.json", "/entities/0/colour", {R"(unknown key "colour" in an entity)", "expected one of: name, tag"}}}},
        FileCase{"placement_unknown_key",
                 {{"s.json", R"({ "templates": { "P": { "name": "P" } },
                                  "entities": [ { "template": "P", "children": [] } ] })"}},
                 {{"s.json", "/entities/0/children", {R"(unknown key "children" in a template placement)"}}}},
        FileCase{"entity_without_name",
                 {{"s.json", R"({ "entities": [ { "tag": "Enemy" }, { "name": "A", "children": [ { "active": false } ] } ] })"}},
                 {{"s.json", "/entities/0", {R"(an entity needs a "name")"}},
                  {"s.json", "/entities/1/children/0", {R"(an entity needs a "name")"}}}},
        FileCase{"entity_pose_wrong_types",
                 {{"s.json", R"({ "entities": [ { "name": "A", "position": [0, 0], "active": "yes", "tag": 3,
                                                  "scale": [1, 1, 1e39] } ] })"}},
                 {{"s.json", "/entities/0/position", {"expected [x, y, z], got a list"}},
                  {"s.json", "/entities/0/active", {"expected true or false, got a string"}},
                  {"s.json", "/entities/0/tag", {"expected a string, got a number"}},
                  {"s.json", "/entities/0/scale/2", {"out of float range"}}}},
        FileCase{"unknown_component_near_miss",
                 {{"s.json", R"({ "entities": [ { "name": "A", "components": [ { "type": "Lable" }, { "type": "button" } ] } ] })"}},
                 {{"s.json", "/entities/0/components/0/type", {R"(unknown component type "Lable")", R"(did you mean "Label"?)"}},
                  {"s.json", "/entities/0/components/1/type", {R"(unknown component type "button")", R"(did you mean "Button"?)"}}}},
        FileCase{"unknown_field",
                 {{"s.json", R"({ "entities": [ { "name": "A", "components": [ { "type": "Label", "fields": { "txt": "x" } } ] } ] })"}},
                 {{"s.json", "/entities/0/components/0/fields/txt",
                   {R"(Label has no field "txt")", R"(did you mean "text"?)", "fields: text, color"}}}},
        FileCase{"placement_of_no_template",
                 {{"s.json", R"({ "entities": [ { "template": "Nope", "name": "N" } ] })"}, {"templates/Pop.json", R"({ "name": "Pop" })"}},
                 {{"s.json", "/entities/0/template", {R"(no template named "Nope")", "templates: Pop"}}}},
        FileCase{"template_of_another_scene",
                 {{"build.json", R"({ "scenes": ["a.json", "b.json"] })"},
                  {"a.json", R"({ "templates": { "Own": { "name": "Own" } }, "entities": [ { "template": "Own" } ] })"},
                  {"b.json", R"({ "entities": [ { "template": "Own" } ] })"}},
                 {{"b.json", "/entities/0/template", {R"(no template named "Own")"}}}},
        FileCase{"duplicate_template_name",
                 {{"templates/Pop.json", R"({ "name": "Pop" })"},
                  {"s.json", R"({ "templates": { "Pop": { "name": "Pop" } }, "entities": [] })"}},
                 {{"s.json", "/templates/Pop", {R"(template name "Pop" is already defined in templates/Pop.json)"}}}},
        FileCase{"absolute_path_in_shared_template",
                 {{"s.json", valid_scene},
                  {"templates/T.json", std::string(R"({ "name": "T", "children": [ { "name": "Child" } ], "components": [ )") +
                                           absolute_ref + " ] }"}},
                 {{"templates/T.json", "/components/0/fields/buddy/ref", {R"(start the path with "." ("./T/Child"))"}}}},
        FileCase{"absolute_path_in_scene_template",
                 {{"s.json", std::string(R"({ "entities": [ { "name": "T", "children": [ { "name": "Child" } ] } ],
                      "templates": { "T": { "name": "T", "children": [ { "name": "Child", "components": [ )") +
                                 absolute_ref + " ] } ] } } }"}},
                 {{"s.json", "/templates/T/children/0/components/0/fields/buddy/ref", {R"(start the path with ".")"}}}},
        FileCase{"absolute_click_target_in_template",
                 {{"s.json", R"({ "templates": { "T": { "name": "T", "components": [ { "type": "Gadget" },
                      { "type": "Button", "fields": { "onClick": [ { "target": "T", "component": "Gadget", "handler": "reset" } ] } } ] } },
                      "entities": [ { "name": "T", "components": [ { "type": "Gadget" } ] } ] })"}},
                 {{"s.json", "/templates/T/components/1/fields/onClick/0/target", {R"(start the path with ".")"}}}},
        FileCase{"template_child_that_does_not_exist",
                 {{"s.json", R"({ "entities": [ { "template": "T", "name": "A" }, { "template": "T", "name": "B" } ] })"},
                  {"templates/T.json",
                   R"({ "name": "T", "components": [ { "type": "Gadget", "fields": { "buddy": { "ref": "./Nope" } } } ] })"}},
                 {{"templates/T.json", "/components/0/fields/buddy/ref", {R"(no entity at "./Nope")"}}}},
        FileCase{"template_error_reported_once",
                 {{"build.json", R"({ "scenes": ["a.json", "b.json"] })"},
                  {"a.json", R"({ "entities": [ { "template": "T" }, { "template": "T", "name": "T2" } ] })"},
                  {"b.json", R"({ "entities": [ { "template": "T" } ] })"},
                  {"templates/T.json", R"({ "name": "T", "components": [ { "type": "Label", "fields": { "size": 3 } } ] })"}},
                 {{"templates/T.json", "/components/0/fields/size", {R"(Label has no field "size")"}}}},
        FileCase{"template_places_itself",
                 {{"s.json", R"({ "entities": [ { "template": "Loop" } ] })"},
                  {"templates/Loop.json", R"({ "name": "Loop", "children": [ { "template": "Loop" } ] })"}},
                 {{"templates/Loop.json", "/children/0", {R"(template "Loop" )", endless}}}},
        FileCase{"template_places_itself_twice",
                 {{"s.json", valid_scene},
                  {"templates/Loop.json", R"({ "name": "Loop", "children": [ { "template": "Loop" }, { "name": "Mid", "children": [ { "template": "Loop" } ] } ] })"}},
                 {{"templates/Loop.json", "/children/0", {endless}}, {"templates/Loop.json", "/children/1/children/0", {endless}}}},
        FileCase{"templates_place_each_other",
                 {{"s.json", R"({ "entities": [ { "template": "A" } ] })"},
                  {"templates/A.json", R"({ "name": "A", "children": [ { "template": "B" }, { "template": "B" } ] })"},
                  {"templates/B.json", R"({ "name": "B", "children": [ { "template": "A" }, { "template": "A" } ] })"}},
                 {{"templates/A.json", "/children/0", {endless}}, {"templates/A.json", "/children/1", {endless}},
                  {"templates/B.json", "/children/0", {endless}}, {"templates/B.json", "/children/1", {endless}}}},
        FileCase{"several_errors_in_one_file",
                 {{"s.json", R"({ "entities": [
                      { "name": "A", "components": [ { "type": "Gadjet" }, { "type": "Gadget", "fields": { "count": "x", "speed": false } } ] },
                      { "name": "B", "components": [ { "type": "Gadget", "fields": { "buddy": { "ref": "C" }, "countt": 1 } } ] },
                      { "name": "D", "children": [ { "components": [] } ] } ] })"}},
                 {{"s.json", "/entities/0/components/0/type", {R"(unknown component type "Gadjet")"}},
                  {"s.json", "/entities/0/components/1/fields/count", {"expected an integer (int32)"}},
                  {"s.json", "/entities/0/components/1/fields/speed", {"expected a number"}},
                  {"s.json", "/entities/1/components/0/fields/buddy/ref", {R"(no entity at "C")"}},
                  {"s.json", "/entities/1/components/0/fields/countt", {R"(Gadget has no field "countt")", R"(did you mean "count"?)"}},
                  {"s.json", "/entities/2/children/0", {R"(an entity needs a "name")"}}}},
        FileCase{"errors_in_every_scene",
                 {{"build.json", R"({ "scenes": ["a.json", null, "b.json"] })"},
                  {"a.json", R"({ "entities": [ { "name": "A", "components": [ { "type": "Nothing" } ] } ] })"},
                  {"b.json", R"({ "entities": [ { "name": "B", "position": "here" } ] })"}},
                 {{"a.json", "/entities/0/components/0/type", {R"(unknown component type "Nothing")"}},
                  {"b.json", "/entities/0/position", {"expected [x, y, z], got a string"}}}}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// --- input made to break the reader: huge numbers, deep nesting, names no path reaches ---

std::string repeat(const std::string& text, std::size_t n) {
    // Reserves the full size up front, since some inputs repeat a piece a hundred thousand times
    // or more. A count of 0 gives an empty string, which chain_scene(1) relies on.
    std::string out;
    out.reserve(text.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += text;
    return out;
}

// A scene whose first entity has `levels` entities in a chain of children below it (itself included).
std::string chain_scene(std::size_t levels) {
    // Wraps the innermost entity in levels - 1 parents and then closes them: 1 gives a lone E, and
    // 3 gives two parents around it. levels must be at least 1, because the subtraction is
    // unsigned and 0 would wrap to a huge count.
    return R"({ "entities": [ )" + repeat(R"({ "name": "E", "children": [ )", levels - 1) + R"({ "name": "E" })" +
           repeat(" ] }", levels - 1) + " ] }";
}

// Templates T0 ... T`last`, each placing the next.
Files template_chain(int last) {
    // Makes last + 1 template files, the final one without children so that the chain ends. For
    // last = 50 the depth of T0 is 50 * 2 + 1 = 101, one too many, while T1 is 99 deep; that is
    // why only T0 and its placement in the scene are reported.
    Files files{{"s.json", R"({ "entities": [ { "template": "T0" } ] })"}};
    for (int i = 0; i < last; ++i)
        files.push_back({"templates/T" + std::to_string(i) + ".json",
                         R"({ "name": "T", "children": [ { "template": "T)" + std::to_string(i + 1) + R"(" } ] })"});
    files.push_back({"templates/T" + std::to_string(last) + ".json", R"({ "name": "T" })"});
    return files;
}

// The name goes into the JSON as it is, so it must not hold quotes or backslashes.
std::string entity_named(const std::string& name) { return R"({ "entities": [ { "name": ")" + name + R"(" } ] })"; }

// The place where nesting first passes 256. The root object is level 1, the entity list 2 and the
// first entity 3, and each "/children/0" adds two, so 127 of them lead to level 3 + 254 = 257.
const std::string deep_pointer = "/entities/0" + repeat("/children/0", 127);
// The first entity is level 1 and each "/children/0" goes one entity deeper, so this names the
// entity at level 101, the first that is refused.
const std::string deepest_entity = "/entities/0" + repeat("/children/0", 100);
const char* const addressable = "expected a name that a path can address";
// Counts JSON values, not entities. It is met from different starts: a list in a field is itself
// at level 7, so 250 further steps reach 257, and a file of bare brackets needs 256 steps from
// level 1.
const char* const too_deep = "values nest deeper than 256 levels";
// Three million letters, used as a type name and in the suggestion test. The type name row expects
// only the first letters of the name in the message, so the text may cut it short.
const std::string huge_name(3'000'000, 'G');

// Takes the same rows as SceneFilesTest. A row whose expected list is empty is the counterpart at
// the limit that must still load.
class HostileFilesTest : public SceneFileTest, public testing::WithParamInterface<FileCase> {};

TEST_P(HostileFilesTest, AreRefusedWithFileAndPlace) {
    load(GetParam().files);
    expect_errors(GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    SceneFile, HostileFilesTest,
    testing::Values(
        FileCase{"number_beyond_double_in_a_scene",
                 {{"s.json", "{ \"entities\": [ { \"name\": \"A\",\n  \"position\": [1e400, 0, 0] } ] }"}},
                 {{"s.json", "", {"cannot be read: line 2, column 20: number overflow parsing '1e400'", "fit a double"}}}},
        FileCase{"negative_number_beyond_double_in_build",
                 {{"build.json", R"({ "scenes": ["s.json"], "x": -1e309 })"}, {"s.json", valid_scene}},
                 {{"build.json", "", {"cannot be read: line 1, column 35", "'-1e309'"}}}},
        FileCase{"fraction_beyond_double_in_a_template",
                 {{"s.json", valid_scene}, {"templates/T.json", R"({ "name": "T", "scale": [0.1e1000, 1, 1] })"}},
                 {{"templates/T.json", "", {"cannot be read: line 1, column 33", "'0.1e1000'"}}}},
        FileCase{"duplicate_key_in_an_entity",
                 {{"s.json", R"({ "entities": [ { "name": "A", "tag": "x", "name": "B" } ] })"}},
                 {{"s.json", "/entities/0/name", {R"(the key "name" appears more than once)"}}}},
        FileCase{"duplicate_field_in_a_template",
                 {{"s.json", valid_scene},
                  {"templates/T.json", R"({ "name": "T", "components": [ { "type": "Gadget", "fields": { "count": 1, "count": 2 } } ] })"}},
                 {{"templates/T.json", "/components/0/fields/count", {R"(the key "count" appears more than once)"}}}},
        FileCase{"duplicate_key_in_build",
                 {{"build.json", R"({ "scenes": ["s.json"], "scenes": [] })"}, {"s.json", valid_scene}},
                 {{"build.json", "/scenes", {R"(the key "scenes" appears more than once)"}}}},
        FileCase{"same_key_in_two_objects_is_fine",
                 {{"s.json", R"({ "entities": [ { "name": "A" }, { "name": "B", "children": [ { "name": "A" } ] } ] })"}}, {}},
        FileCase{"json_nested_100000_deep", {{"s.json", chain_scene(100'000)}}, {{"s.json", deep_pointer, {too_deep}}}},
        FileCase{"lists_nested_100000_deep_in_a_field",
                 {{"s.json", R"({ "entities": [ { "name": "A", "components": [ { "type": "Gadget", "fields": { "steps": )" +
                                 repeat("[", 100'000) + repeat("]", 100'000) + " } } ] } ] }"}},
                 {{"s.json", "/entities/0/components/0/fields/steps" + repeat("/0", 250), {too_deep}}}},
        FileCase{"open_brackets_only", {{"s.json", repeat("[", 100'000)}}, {{"s.json", repeat("/0", 256), {too_deep}}}},
        FileCase{"entities_100_deep_are_fine", {{"s.json", chain_scene(100)}}, {}},
        FileCase{"entities_101_deep",
                 {{"s.json", chain_scene(101)}},
                 {{"s.json", deepest_entity, {"entities nest deeper than 100 levels"}}}},
        // Every template adds two levels, its root and the placement of the next: T0 of a chain
        // up to T49 is 99 levels deep, placed in a scene 100.
        FileCase{"templates_placing_each_other_100_deep_are_fine", template_chain(49), {}},
        FileCase{"templates_placing_each_other_101_deep",
                 template_chain(50),
                 {{"templates/T0.json", "", {"entities nest deeper than 100 levels", R"(a copy of template "T0" here)"}},
                  {"s.json", "/entities/0", {"entities nest deeper than 100 levels", R"(a copy of template "T0" here)"}}}},
        FileCase{"empty_name", {{"s.json", entity_named("")}}, {{"s.json", "/entities/0/name", {addressable}}}},
        FileCase{"slash_name", {{"s.json", entity_named("/")}}, {{"s.json", "/entities/0/name", {addressable}}}},
        FileCase{"name_with_a_slash", {{"s.json", entity_named("a/b")}}, {{"s.json", "/entities/0/name", {addressable}}}},
        FileCase{"dot_name", {{"s.json", entity_named(".")}}, {{"s.json", "/entities/0/name", {addressable}}}},
        FileCase{"dot_dot_name", {{"s.json", entity_named("..")}}, {{"s.json", "/entities/0/name", {addressable}}}},
        FileCase{"names_with_dots_are_fine", {{"s.json", entity_named("a.b")}, {"t.json", entity_named("...")}}, {}},
        FileCase{"placement_renamed_to_a_path",
                 {{"s.json", R"({ "entities": [ { "template": "T", "name": "x/y" } ] })"}, {"templates/T.json", R"({ "name": "T" })"}},
                 {{"s.json", "/entities/0/name", {addressable}}}},
        FileCase{"template_root_named_dot",
                 {{"s.json", valid_scene}, {"templates/T.json", R"({ "name": "." })"}},
                 {{"templates/T.json", "/name", {addressable}}}},
        FileCase{"type_name_of_3_mb",
                 {{"s.json", R"({ "entities": [ { "name": "A", "components": [ { "type": ")" + huge_name + R"(" } ] } ] })"}},
                 {{"s.json", "/entities/0/components/0/type", {"unknown component type \"GGG"}}}}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// Templates of one scene file that place each other: a chain of 20,000 placements (a deep
// recursion for the builder), and 30 templates each placing the next twice (2^30 entities).
TEST_F(SceneFileTest, TemplatesThatMultiplyOrChainWithoutEndAreRefusedQuickly) {
    // Neither input contains a loop, so the refusal has to come from the limit on depth or on the
    // number of entities.
    struct Case {
        const char* name;
        int templates;
        int placements;  // of the next template, in each
        const char* says;
    };
    // The struct is copied per turn, and both rows go through the same code that writes the
    // templates below. Doubling stays shallow enough in file size but would make 2^30 leaves, far
    // beyond the limit of 10000 entities.
    for (const Case c : {Case{"chain", 20'000, 1, "entities nest deeper than 100 levels"},
                         Case{"doubling", 30, 2, "makes more than 10000 entities"}}) {
        SCOPED_TRACE(c.name);
        std::string templates;
        for (int i = 0; i < c.templates; ++i) {
            std::string next = R"({ "template": "T)" + std::to_string(i + 1) + R"(" })";
            // With one placement the template's whole body is the placement of the next one. With
            // two, a root N holds both as children, so each template doubles the copies of what
            // follows.
            std::string node = c.placements == 1 ? next : R"({ "name": "N", "children": [ )" + next + ", " + next + " ] }";
            templates += R"("T)" + std::to_string(i) + R"(": )" + node + ", ";
        }
        // The last template places nothing and closes the list without a trailing comma. For the
        // chain it is T20000, after T0 to T19999.
        templates += R"("T)" + std::to_string(c.templates) + R"(": { "name": "Leaf" })";
        load({{"s.json", R"({ "templates": { )" + templates + R"( }, "entities": [ { "template": "T0" } ] })"}});
        ASSERT_FALSE(errors_.empty());
        // No other kind of error may appear among them. The fatal assertion stops at the first
        // wrong one instead of printing what could be thousands of failures.
        for (const rb::SceneError& e : errors_) ASSERT_NE(e.message.find(c.says), std::string::npos) << e.text();
        EXPECT_TRUE(std::any_of(errors_.begin(), errors_.end(), [](const rb::SceneError& e) { return e.pointer == "/entities/0"; }))
            << "the scene's own placement is refused";
    }
}

// The suggestion looks only near the diagonal of the edit table and skips names whose lengths
// differ by 3 or more; it must still pick what the whole table would.
TEST(Suggestion, PicksWhatTheFullEditDistancePicks) {
    // The plain edit distance, as a reference to compare with: d[i][j] is the least number of
    // edits that turns the first i letters of a into the first j letters of b. Letters that differ
    // only in case cost nothing, so "AB" and "ab" are at distance 0.
    const auto full_distance = [](const std::string& a, const std::string& b) {
        std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
        // Turning i letters into an empty word takes i deletions, and the first row likewise
        // counts insertions. These borders also give the right answer when either word is empty.
        for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
        for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i)
            for (std::size_t j = 1; j <= b.size(); ++j)
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                    d[i - 1][j - 1] + (std::tolower(a[i - 1]) == std::tolower(b[j - 1]) ? 0 : 1)});
        return d[a.size()][b.size()];
    };
    // A fixed seed makes the words the same on each run, so a failing round can be repeated. The
    // arithmetic is unsigned and wraps by definition.
    std::uint32_t state = 12345;
    const auto word = [&] {
        std::string w;
        state = state * 1664525u + 1013904223u;
        // Takes the upper bits, because the low bits of such a generator repeat after short
        // periods. The length runs from 0 to 8, so empty words take part.
        const std::size_t length = (state >> 16) % 9;
        for (std::size_t i = 0; i < length; ++i) {
            state = state * 1664525u + 1013904223u;
            // Two letters in two cases give many near misses and many pairs that differ by case
            // alone, which random words from a full alphabet would hardly do.
            w += "abAB"[(state >> 16) % 4];
        }
        return w;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string name = word();
        std::vector<std::string> known;
        for (int k = 0; k < 5; ++k) known.push_back(word());
        std::string want;
        // Only a distance of 0, 1 or 2 can win, which is why skipping lengths that differ by 3 or
        // more loses nothing.
        std::size_t best = 3;
        for (const std::string& k : known) {
            const std::size_t d = full_distance(name, k);
            // The strict comparison keeps the earliest of equally near names. An identical name is
            // no suggestion, but one that differs only in case is, at distance 0.
            if (d < best && k != name) {
                want = k;
                best = d;
            }
        }
        ASSERT_EQ(rb::closest_name(name, known), want) << "name \"" << name << "\"";
    }
    // The two long names differ in their last letter, so one edit is enough. A full table would
    // need about 9 * 10^12 cells, so the call can finish only if it computes a narrow part of it.
    EXPECT_EQ(rb::closest_name(huge_name, {"Gadget", std::string(huge_name.size() - 1, 'G') + "x"}),
              std::string(huge_name.size() - 1, 'G') + "x");
    // Three letters too many is one edit beyond what is suggested; the next line, with two too
    // many, is the last that still gets an answer.
    EXPECT_EQ(rb::closest_name("Gadgetxyz", {"Gadget"}), "");
    EXPECT_EQ(rb::closest_name("Gadgetxy", {"Gadget"}), "Gadget");
}

TEST_F(SceneFileTest, ErrorTextNamesFilePointerAndMessage) {
    load({{"s.json", R"({ "entities": [ { "name": "A", "colour": 1 } ] })"}});
    ASSERT_EQ(errors_.size(), 1u) << listing(errors_);
    // Fixes the complete text, with the file, the pointer and the message joined by ": ". The
    // other cases compare fragments, so a change of this format is caught here.
    EXPECT_EQ(errors_[0].text(),
              R"(s.json: /entities/0/colour: unknown key "colour" in an entity (expected one of: name, tag, active, position, rotation, scale, components, children))");
}

TEST_F(SceneFileTest, PointerTokensAreEscaped) {
    load({{"s.json", R"({ "entities": [ { "name": "A", "components": [ { "type": "Label", "fields": { "a/b~c": 1 } } ] } ] })"}});
    // In a JSON pointer a "/" inside a key is written "~1" and a "~" is written "~0", so a/b~c
    // becomes a~1b~0c and cannot be taken for two steps. The message shows the key unescaped.
    expect_errors({{"s.json", "/entities/0/components/0/fields/a~1b~0c", {R"(no field "a/b~c")"}}});
}

// --- a good scene ---

template <class T>
T& only(const rb::Entity& e) {
    // Throws instead of handing back a null reference: GoogleTest reports the exception as a
    // failure that names the entity, where a null would end the whole run.
    T* c = e.get_component<T>();
    if (!c) throw std::runtime_error(e.name() + " lacks the component");
    return *c;
}

// Compares each axis within a small tolerance, since a rotation passes through trigonometry and
// does not come out exact.
void expect_vec3(const glm::vec3& got, const glm::vec3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

// References in a template start with "." and are resolved from the root of each copy, so two
// crates never share a lid. The caption goes two levels down, and the button clicks the crate's
// own Gadget.
const char* const good_crate = R"({
    "name": "Crate", "tag": "Prop",
    "components": [ { "type": "Gadget", "fields": {
        "buddy": { "ref": "./Lid" }, "caption": { "ref": "./Lid/Sign", "component": "Label" }, "title": "crate" } },
      { "type": "Button", "fields": { "onClick": [ { "target": ".", "component": "Gadget", "handler": "add", "arg": 2 } ] } } ],
    "children": [ { "name": "Lid", "children": [ { "name": "Sign", "components": [ { "type": "Label", "fields": { "text": "lid" } } ] } ] } ]
})";

// Uses a template of its own, Pop, beside the shared Crate. Outside templates a path starts at the
// top of the scene, so HUD names its child as "HUD/Cash", and the third click finds a crate by the
// name its placement gave it.
const char* const good_scene = R"({
  "templates": {
    "Pop": { "name": "Pop", "components": [ { "type": "Gadget", "fields": { "buddy": { "ref": "." }, "count": 9 } } ] }
  },
  "entities": [
    { "name": "HUD", "tag": "UI", "active": false, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
      "components": [
        { "type": "Gadget", "enabled": false, "fields": {
            "count": -2147483648, "speed": 2.5, "armed": true, "title": "hi", "offset": [1, -2, 3.5],
            "tint": [0.1, 0.2, 0.3, 0.4], "steps": [3, 1, 2], "buddy": { "ref": "HUD/Cash" },
            "caption": { "ref": "HUD/Cash", "component": "Label" }, "popup": { "template": "Pop" } } } ],
      "children": [ { "name": "Cash", "components": [ { "type": "Label", "fields": { "text": ":0", "color": [1, 0, 0, 1] } } ] } ] },
    { "template": "Crate", "name": "Crate A", "position": [10, 0, 4] },
    { "template": "Crate", "name": "Crate B", "tag": "Loot", "active": false },
    { "name": "Panel", "components": [ { "type": "Button", "fields": { "interactable": false, "onClick": [
        { "target": "HUD", "component": "Gadget", "handler": "reset" },
        { "target": "HUD", "component": "Gadget", "handler": "add", "arg": 7 },
        { "target": "Crate B", "component": "Gadget", "handler": "add", "arg": -1 } ] } } ] }
  ]
})";

TEST_F(SceneFileTest, BuildsEveryFieldKindTemplateCopiesAndBindings) {
    auto library = load({{"build.json", R"({ "scenes": ["s.json", null] })"},
                         {"s.json", good_scene},
                         {"templates/Crate.json", good_crate}});
    ASSERT_TRUE(library);
    ASSERT_TRUE(errors_.empty()) << listing(errors_);
    EXPECT_EQ(library->build_size(), 2);
    EXPECT_TRUE(library->has_scene(0));
    // A null in the build list keeps its index but has no scene, and an index past the end gives
    // the same answer; building the null entry yields no entities.
    EXPECT_FALSE(library->has_scene(1));
    EXPECT_FALSE(library->has_scene(2));
    EXPECT_TRUE(library->build_scene(1).empty());

    for (int pass = 0; pass < 2; ++pass) {  // the first opening takes the checked build; the second builds anew
        SCOPED_TRACE(pass == 0 ? "first build" : "second build");
        // The list owns the whole scene, so the references taken below are good only until the end
        // of this pass.
        const std::vector<std::unique_ptr<rb::Entity>> roots = library->build_scene(0);
        ASSERT_EQ(roots.size(), 4u);
        const rb::Entity& hud = *roots[0];
        ASSERT_EQ(hud.child_count(), 1u);
        const rb::Entity& cash = *hud.child(0);
        EXPECT_EQ(hud.name(), "HUD");
        EXPECT_EQ(hud.tag(), "UI");
        EXPECT_FALSE(hud.active_self());
        expect_vec3(hud.transform().local_position(), {1, 2, 3});
        expect_vec3(hud.transform().local_scale(), {2, 2, 2});
        // Turns the forward axis by 90 degrees about y, which gives +x. Comparing a turned vector
        // avoids comparing quaternions, where a rotation and its negated form mean the same turn.
        expect_vec3(hud.transform().local_rotation() * glm::vec3(0, 0, 1), {1, 0, 0});  // a right turn
        EXPECT_EQ(cash.parent(), &hud);

        const Gadget& g = only<Gadget>(hud);
        EXPECT_FALSE(g.enabled());
        // Written as a subtraction because 2147483648 does not fit an int, so the negated literal
        // would have a wider type. It must be checked before the clicks at the end of the pass,
        // which change it.
        EXPECT_EQ(g.count, -2147483647 - 1);
        EXPECT_FLOAT_EQ(g.speed, 2.5f);
        EXPECT_TRUE(g.armed);
        EXPECT_EQ(g.title, "hi");
        expect_vec3(g.offset, {1, -2, 3.5f});
        EXPECT_EQ(g.tint, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
        EXPECT_EQ(g.steps, (std::vector<std::int32_t>{3, 1, 2}));
        EXPECT_EQ(g.buddy.get(), &cash);
        EXPECT_EQ(g.caption.get(), cash.get_component<rb::Label>());
        EXPECT_EQ(only<rb::Label>(cash).text, ":0");
        EXPECT_EQ(only<rb::Label>(cash).color, glm::vec4(1, 0, 0, 1));

        // A template field names the scene's own template, and its copies refer to themselves.
        ASSERT_TRUE(g.popup);
        // Index 0 asks on behalf of the first scene and finds the scene's own template. Index -1
        // does not see Pop, which belongs to that scene alone.
        EXPECT_EQ(g.popup.asset, library->find_template("Pop", 0));
        EXPECT_EQ(library->find_template("Pop", -1), nullptr);
        const std::unique_ptr<rb::Entity> pop = library->build_template(*g.popup.asset);
        ASSERT_TRUE(pop);
        // A "." in a template means the root of the copy that was made, not the template it came
        // from.
        EXPECT_EQ(only<Gadget>(*pop).buddy.get(), pop.get());
        EXPECT_EQ(only<Gadget>(*pop).count, 9);

        // Each copy of Crate takes the placement's keys and refers to its own parts.
        const rb::Entity& a = *roots[1];
        const rb::Entity& b = *roots[2];
        EXPECT_EQ(a.name(), "Crate A");
        EXPECT_EQ(a.tag(), "Prop");
        EXPECT_TRUE(a.active_self());
        expect_vec3(a.transform().local_position(), {10, 0, 4});
        EXPECT_EQ(b.name(), "Crate B");
        EXPECT_EQ(b.tag(), "Loot");
        EXPECT_FALSE(b.active_self());
        expect_vec3(b.transform().local_position(), {0, 0, 0});
        // The two placements differ in name, tag, position and activity, while everything inside
        // them must look the same and point into the same copy.
        for (const rb::Entity* crate : {&a, &b}) {
            SCOPED_TRACE(crate->name());
            ASSERT_EQ(crate->child_count(), 1u);
            const rb::Entity& lid = *crate->child(0);
            ASSERT_EQ(lid.child_count(), 1u);
            const Gadget& cg = only<Gadget>(*crate);
            // Compared by address: a reference that led into the other crate would have the same
            // names and values and could only be told apart this way.
            EXPECT_EQ(cg.buddy.get(), &lid);
            EXPECT_EQ(cg.caption.get(), lid.child(0)->get_component<rb::Label>());
            EXPECT_EQ(cg.title, "crate");
            EXPECT_EQ(cg.count, 5);  // fields left out keep their constructed values
            EXPECT_FLOAT_EQ(cg.speed, 1.5f);
            EXPECT_FALSE(cg.popup);
            EXPECT_EQ(cg.caption->text, "lid");
            EXPECT_EQ(only<rb::Label>(*lid.child(0)).color, glm::vec4(1.0f));
            const rb::Button& self_click = only<rb::Button>(*crate);
            ASSERT_EQ(self_click.onClick.size(), 1u);
            // Only the target is checked. This click is not invoked, which is why the count of
            // crate A must still be 5 at the end.
            EXPECT_EQ(self_click.onClick[0].target.get(), &cg);
        }

        // Bindings hold the target component and the handler itself, ready to run.
        const rb::Entity& panel = *roots[3];
        EXPECT_EQ(panel.tag(), "Untagged");
        EXPECT_TRUE(panel.active_self());
        expect_vec3(panel.transform().local_scale(), {1, 1, 1});
        const rb::Button& button = only<rb::Button>(panel);
        EXPECT_FALSE(button.interactable);
        ASSERT_EQ(button.onClick.size(), 3u);
        // Runs the bindings in list order, as a press would: HUD goes from the lowest int32 to 0
        // and then to 7, and crate B from 5 to 4. The order matters, because adding before the
        // reset would leave 0.
        for (const rb::ClickBinding& binding : button.onClick) {
            ASSERT_TRUE(binding.target);
            ASSERT_NE(binding.handler, nullptr);
            binding.handler->invoke(*binding.target, binding.arg);
        }
        EXPECT_EQ(button.onClick[0].target.get(), &g);
        EXPECT_EQ(button.onClick[2].target.get(), &only<Gadget>(b));
        EXPECT_EQ(g.count, 7);                // reset, then add 7
        EXPECT_EQ(only<Gadget>(b).count, 4);  // add -1 to the constructed 5
        // Crate A was made from the same template as B but no binding of the panel names it, so an
        // unchanged 5 shows that the copies keep separate state.
        EXPECT_EQ(only<Gadget>(a).count, 5);
    }
}

}  // namespace

// A string field may name a deployment setting; the name must be one the settings know.
TEST_F(SceneFileTest, StringFieldsCanNameASetting) {
    // Reads the configured settings file. The reference below points into this result, so it has
    // to stay alive for the whole test.
    const auto read = rb::Settings::read_file(ROADBOUND_CONFIG_DIR "/settings.json");
    ASSERT_TRUE(std::holds_alternative<rb::Settings>(read));
    const rb::Settings& settings = std::get<rb::Settings>(read);
    // Three entities side by side: a good setting name, a misspelled one and a good one with a
    // surplus key. Two errors are expected, so the first must pass without any.
    write({{"s.json", R"({ "entities": [
        { "name": "A", "components": [ { "type": "Gadget", "fields": { "title": { "setting": "promo_lumen" } } } ] },
        { "name": "B", "components": [ { "type": "Gadget", "fields": { "title": { "setting": "promo_lumn" } } } ] },
        { "name": "C", "components": [ { "type": "Gadget", "fields": { "title": { "setting": "promo_lumen", "x": 1 } } } ] }
    ] })"}});
    // Cleared by hand because the fixture's load() passes no settings; this test calls write() and
    // the other overload of the loader in its place.
    errors_.clear();
    rb::SceneLibrary::load(scenes_, registry(), settings, errors_);
    expect_errors({{"s.json", "/entities/1/components/0/fields/title/setting", {"no setting named \"promo_lumn\"", "did you mean \"promo_lumen\"?"}},
                   {"s.json", "/entities/2/components/0/fields/title/x", {"unknown key \"x\" in a setting reference"}}});

    // Overwrites s.json with the good entity alone, so that a scene can be built and the field's
    // final value read.
    write({{"s.json", R"({ "entities": [
        { "name": "A", "components": [ { "type": "Gadget", "fields": { "title": { "setting": "promo_lumen" } } } ] }
    ] })"}});
    errors_.clear();
    auto library = rb::SceneLibrary::load(scenes_, registry(), settings, errors_);
    ASSERT_TRUE(errors_.empty()) << listing(errors_);
    const auto roots = library->build_scene(0);
    // Compares with what the settings hold, not with a fixed text, so the configured value can
    // change without touching the test.
    EXPECT_EQ(roots[0]->get_component<Gadget>()->title, settings.get("promo_lumen"));
}

namespace {

// --- the files a scene names: inside the scenes folder, measured before anything decodes them ---

// A 2 x 2 grey picture.
const std::string small_png(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x00\x00\x00\x00"
    "\x57\xdd\x52\xf8\x00\x00\x00\x0e\x49\x44\x41\x54\x78\x9c\x63\x10\x50\x60\x30\x70\x00\x00\x01\x76\x00\xa1\xec\x30\x8a"
    "\xf4\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    71);

// The bitwise CRC-32 that PNG chunks carry. Starting with all bits set and inverting at the end
// both belong to its definition; leaving out either gives a checksum no PNG reader accepts.
std::uint32_t crc32_of(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // extended and disturb the upper 24 bits.
        crc ^= static_cast<unsigned char>(c);
        // Subtracting the low bit from 0 gives a mask of all ones when it is set and 0 when it is
        // not, so the polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 20000 is 0x4E20 and becomes the bytes 00 00
// 4E 20.
std::string big_endian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The signature and header of a grey PNG of `width` x `height` and nothing more: a few dozen
// bytes that say how large the picture is, which is all a reader may look at before refusing it.
std::string png_header(std::uint32_t width, std::uint32_t height) {
    // The explicit length 5 is needed because the literal holds zero bytes, and a string made from
    // the bare pointer would end at the first of them.
    const std::string header = "IHDR" + big_endian(width) + big_endian(height) + std::string("\x08\x00\x00\x00\x00", 5);
    // A chunk is its length, its type, its data and a checksum. The length 13 counts the data
    // only, 4 + 4 + 5 bytes, while the checksum covers the type and the data, which is why both
    // are in one string.
    return std::string("\x89PNG\r\n\x1a\n", 8) + big_endian(13) + header + big_endian(crc32_of(header));
}

// The type is put in quotes here, but the fields must come as a complete JSON object. The
// component ends up as component 0 of entity 0, where the tests expect their errors.
std::string one_component(const std::string& type, const std::string& fields) {
    return R"({ "entities": [ { "name": "A", "components": [ { "type": ")" + type + R"(", "fields": )" + fields + " } ] } ] }";
}

}  // namespace

TEST_F(SceneFileTest, FilesASceneNamesStayInsideTheFolderAndWithinTheirLimits) {
    // A sound picture beside the scenes folder: the links that lead to it must be refused for
    // where they go, as nothing is wrong with what they reach. It is written once and survives the
    // clearing of the scenes folder between cases.
    std::ofstream(root_ / "outside.png", std::ios::binary) << small_png;
    const std::string leaves = "leaves the scenes folder";
    struct Case {
        const char* name;
        std::string scene;
        Files files;
        std::string field;  // empty: no error
        std::vector<std::string> says;
    };
    // The numbers sit just past a limit or on it. A face with 1,000,003 corners splits into two
    // fewer triangles, 1,000,001. The 4096-pixel picture is a bare header and still loads, so
    // measuring does not need the pixels, and 5000 x 10 shows that one side is enough to be too
    // large. A sprite is given by name, so "wide" stands for sprites/wide.png and "../../x" is
    // reported with the folder and ending added. A file that is merely missing inside the folder
    // is no error, but a link that leads nowhere is.
    const std::vector<Case> cases = {
        {"texture_up_two_folders", one_component("Renderer", R"({"texture": "../../x.png"})"), {}, "texture", {leaves}},
        {"mesh_by_absolute_path", one_component("Renderer", R"({"mesh": "/abs/x.obj"})"), {}, "mesh", {"is an absolute path"}},
        {"terrain_texture_up", one_component("Terrain", R"({"texture": "../x.png"})"), {}, "texture", {leaves}},
        {"height_map_linked_out",
         one_component("Terrain", R"({"heights": "textures/h.png"})"),
         {{"textures/h.png", "-> @OUT@/outside.png"}},
         "heights",
         {"textures/h.png", leaves}},
        {"texture_linked_out",
         one_component("Renderer", R"({"texture": "textures/t.png"})"),
         {{"textures/t.png", "-> @OUT@/outside.png"}},
         "texture",
         {leaves}},
        {"folder_linked_out",
         one_component("Renderer", R"({"texture": "more/outside.png"})"),
         {{"more", "-> @OUT@"}},
         "texture",
         {leaves}},
        {"link_to_nothing_yet",
         one_component("Renderer", R"({"texture": "textures/later.png"})"),
         {{"textures/later.png", "-> @OUT@/later.png"}},
         "texture",
         {"a link that leads nowhere"}},
        {"sprite_up_two_folders",
         one_component("Image", R"({"sprite": "../../x"})"),
         {},
         "sprite",
         {"sprites/../../x.png", leaves}},
        {"crosshair_up_two_folders", one_component("Crosshair", R"({"image": "../../x"})"), {}, "image", {leaves}},
        {"texture_of_20000_pixels_square",
         one_component("Renderer", R"({"texture": "textures/big.png"})"),
         {{"textures/big.png", png_header(20000, 20000)}},
         "texture",
         {"is 20000 x 20000 pixels; a texture is at most 4096 x 4096"}},
        {"texture_of_4096_pixels_square_is_fine",
         one_component("Renderer", R"({"texture": "textures/big.png"})"),
         {{"textures/big.png", png_header(4096, 4096)}},
         "",
         {}},
        {"height_map_of_16384_pixels_square",
         one_component("Terrain", R"({"heights": "textures/huge.png"})"),
         {{"textures/huge.png", png_header(16384, 16384)}},
         "heights",
         {"is 16384 x 16384 pixels; a height map is at most 1025 x 1025"}},
        {"sprite_of_5000_by_10_pixels",
         one_component("Image", R"({"sprite": "wide"})"),
         {{"sprites/wide.png", png_header(5000, 10)}},
         "sprite",
         {"is 5000 x 10 pixels"}},
        {"mesh_of_a_million_and_one_triangles",
         one_component("Renderer", R"({"mesh": "meshes/fan.obj"})"),
         {{"meshes/fan.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf" + repeat(" 1", 1'000'003) + "\n"}},
         "mesh",
         {"has 1000001 triangles; a mesh has at most 1000000"}},
        {"mesh_of_a_million_and_one_vertices",
         one_component("Renderer", R"({"mesh": "meshes/cloud.obj"})"),
         {{"meshes/cloud.obj", repeat("v 0 0 0\n", 1'000'001)}},
         "mesh",
         {"has 1000001 vertices"}},
        {"pictures_inside_and_missing_are_fine",
         R"({ "entities": [ { "name": "A", "components": [
              { "type": "Renderer", "fields": { "texture": "textures/ok.png", "mesh": "meshes/tri.obj" } },
              { "type": "Terrain", "fields": { "heights": "textures/ok.png", "texture": "textures/missing.png" } },
              { "type": "Image", "fields": { "sprite": "ok" } } ] } ] })",
         {{"textures/ok.png", small_png},
          {"sprites/ok.png", small_png},
          {"meshes/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}},
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Starts each case with an empty folder: making a link where the last case left a file
        // would throw. Links are removed as links, so what they lead to stays. The error code form
        // does not throw, and on the first turn there is no folder yet.
        fs::remove_all(scenes_, ec);
        Files files = c.files;
        files.emplace_back("s.json", c.scene);
        load(files);
        // Without a field the case must load with no errors at all; otherwise just one is
        // expected, at that field.
        if (c.field.empty()) expect_errors({});
        else expect_errors({{"s.json", "/entities/0/components/0/fields/" + c.field, c.says}});
    }
}

// A pipe or a folder where a file should be: refused before anything opens it (a pipe would
// block the reader for ever), and so is a sound clip beyond its size.
TEST_F(SceneFileTest, FilesThatAreNoRegularFilesOrTooLargeAreRefused) {
    // Written first and loaded by hand further down, because write() can make only ordinary files
    // and links, and the pipes and the folder must be in place before the loader runs.
    write({{"s.json", one_component("Renderer", R"({"texture": "textures/pipe.png", "mesh": "meshes/dir.obj"})")}});
    fs::create_directories(scenes_ / "textures");
    // A folder whose name ends like a mesh file, so the name alone does not give it away.
    fs::create_directories(scenes_ / "meshes" / "dir.obj");
    fs::create_directories(scenes_ / "sounds");
    // Opening a pipe for reading waits until someone opens it for writing, which nobody does here,
    // so a loader that opened it would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((scenes_ / "textures" / "pipe.png").c_str(), 0600), 0);
    // The scene names no sound. The errors for this folder are expected all the same, under the
    // clip's own path and with an empty pointer, so the loader has to look at the clips by itself.
    ASSERT_EQ(mkfifo((scenes_ / "sounds" / "pipe.wav").c_str(), 0600), 0);
    // Sparse: its length costs no disk.
    const fs::path long_clip = scenes_ / "sounds" / "long.wav";
    std::ofstream(long_clip).close();
    // One byte beyond the limit, the smallest size that must be refused. The file has to exist
    // before it can be resized, so it is created empty first.
    fs::resize_file(long_clip, rb::AssetFiles::max_clip_bytes + 1);
    errors_.clear();
    rb::SceneLibrary::load(scenes_, registry(), errors_);
    // The four errors come from one load: a file that is refused must not keep the rest from being
    // checked.
    expect_errors({{"s.json", "/entities/0/components/0/fields/texture", {"is not a regular file"}},
                   {"s.json", "/entities/0/components/0/fields/mesh", {"is not a regular file"}},
                   {"sounds/pipe.wav", "", {"is not a regular file"}},
                   {"sounds/long.wav",
                    "",
                    {"is " + std::to_string(rb::AssetFiles::max_clip_bytes + 1) + " bytes; a sound clip is at most"}}});
}
