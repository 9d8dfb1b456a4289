/*
 * Checks the settings reader on text held in memory, on files in a temporary folder and on the
 * project's own config file. Inputs that need full settings start from one complete object built
 * from the table of known keys, which helpers then alter by a key or a value. A read yields either
 * the settings or an error, and each test asserts which of the two it holds before taking it out.
 * Bad input is judged by pieces of the error text: what must be in it and, for some cases, what
 * must not.
 */
#include "engine/settings.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

#ifndef ROADBOUND_CONFIG_DIR
#error "ROADBOUND_CONFIG_DIR must name the project's config directory"
#endif

namespace {

using Json = nlohmann::ordered_json;
using rb::Settings;
using rb::SettingsError;

std::string value_for(std::string_view key) { return "https://example.com/" + std::string(key); }

// A file that sets every known key, built from the table so it stays complete as keys are added.
Json complete() {
    // Starts as an object because a default Json is null and would dump as null, not {}, if the
    // table were empty. ordered_json keeps keys as they are added, so the text lists them in table
    // order.
    Json settings = Json::object();
    for (const rb::SettingKey& key : Settings::known_keys()) settings[std::string(key.name)] = value_for(key.name);
    return settings;
}

// Replaces the value in place when the key is known, and adds the key at the end when it is not.
// An added key leaves the known ones present, so a case such as volume meets an unknown key and no
// missing one.
std::string with(const std::string& key, Json value) {
    Json settings = complete();
    settings[key] = std::move(value);
    return settings.dump(2);
}

// Erasing a key that is not there does nothing, so a misspelled name here would give back a
// complete file that parses without error.
std::string without(std::initializer_list<const char*> keys) {
    Json settings = complete();
    for (const char* key : keys) settings.erase(key);
    return settings.dump(2);
}

std::string all_known_names() {
    std::string names;
    for (const rb::SettingKey& key : Settings::known_keys()) names += (names.empty() ? "" : ", ") + std::string(key.name);
    return names;
}

struct BadCase {
    const char* name;
    std::string text;
    std::vector<std::string> expected;    // every one appears in the message
    std::vector<std::string> absent = {};  // none appears in the message
};

std::vector<BadCase> bad_cases() {
    const std::string known = "expected one of: " + all_known_names();
    std::string duplicated = complete().dump();
    // A Json object cannot hold a key twice, so the repeat is spliced into the text. Offset 1 is
    // just after the opening brace of the compact dump, and the inserted piece ends in a comma to
    // join on to the first real key.
    duplicated.insert(1, "\"store_page\": \"https://example.com/again\", ");
    // Lines and columns count from 1. In the first row the third line has two spaces, the 12
    // characters of the quoted key and a space, so the stray 5 is at column 16. A number that
    // overflows is placed at its last character: 1e999 fills columns 16 to 20 and is reported at
    // 20. One dropped letter or two swapped ones still bring a suggestion, but stor_pg, which
    // lacks three letters of store_page, gets none.
    return {
        {"syntax error names line and column", "{\n  \"store_page\": \"a\",\n  \"more_games\" 5\n}",
         {"bad.json: line 3, column 16: not valid JSON", "expected ':'"}},
        {"empty file", "", {"bad.json: line 1, column 1: not valid JSON", "unexpected end of input; expected"}},
        {"end of input inside the object", "{\"store_page\":\n", {"bad.json: line 2, column 1", "expected"}},
        {"trailing content", complete().dump() + "\nx", {"bad.json: line 2, column 1", "expected end of input"}},
        {"comments are not JSON", "// settings\n" + complete().dump(),
         {"bad.json: line 1, column 1", "comments are not allowed; expected JSON text"}},
        {"number too large", "{\"store_page\": 1e999}", {"bad.json: line 1, column 20: not valid JSON", "1e999"}},
        {"negative number too large", "{\"store_page\": -1e309}", {"bad.json: line 1, column 21: not valid JSON", "-1e309"}},
        {"fraction too large", "{\"x\": [0.1e1000]}", {"bad.json: line 1, column 15: not valid JSON", "0.1e1000"}},
        {"value nested 100000 deep", "{\"store_page\": " + std::string(100'000, '[') + std::string(100'000, ']') + "}",
         {"bad.json: setting \"store_page\"", "found an array"}},
        {"unclosed nesting 100000 deep", std::string(100'000, '{'), {"bad.json: line 1, column 2: not valid JSON"}},
        {"key of 3 MB has no suggestion", with(std::string(3'000'000, 's'), "x"), {"bad.json: unknown setting \"sss"}, {"did you mean"}},
        {"a syntax error is reported before a settings error", "{\"stor_page\": \"a\",}",
         {"bad.json: line 1, column 19: not valid JSON"}, {"unknown"}},
        {"top level array", "[\"https://example.com\"]",
         {"bad.json: top level: expected an object of settings", "found an array"}},
        {"top level string", "\"https://example.com\"", {"bad.json: top level: expected an object", "found a string"}},
        {"top level array holding a complete object", "[" + complete().dump() + "]",
         {"bad.json: top level: expected an object", "found an array"}},
        {"key differing by case", with("Store_Page", "x"),
         {"bad.json: unknown setting \"Store_Page\"", "did you mean \"store_page\"?", known}},
        {"key missing a letter", with("store_pag", "x"),
         {"bad.json: unknown setting \"store_pag\"", "did you mean \"store_page\"?", known}},
        {"key with two letters swapped", with("stroe_page", "x"),
         {"bad.json: unknown setting \"stroe_page\"", "did you mean \"store_page\"?", known}},
        {"key three edits away has no suggestion", with("stor_pg", "x"),
         {"bad.json: unknown setting \"stor_pg\"", known}, {"did you mean"}},
        {"unrelated key has no suggestion", with("volume", "x"),
         {"bad.json: unknown setting \"volume\"", known}, {"did you mean"}},
        {"unprintable key is escaped", with("bad\x01key", "x"),
         {"bad.json: unknown setting \"bad\\u0001key\""}, {"\x01"}},
        {"number value", with("store_page", 5),
         {"bad.json: setting \"store_page\" (this game's store page): expected a string, found a number"}},
        {"boolean value", with("privacy_policy", true),
         {"bad.json: setting \"privacy_policy\"", "expected a string, found a boolean"}},
        {"null value", with("more_games", nullptr), {"bad.json: setting \"more_games\"", "expected a string, found null"}},
        {"object value holding the key itself", with("store_page", Json{{"store_page", "x"}}),
         {"bad.json: setting \"store_page\"", "expected a string, found an object"}},
        {"array value", with("store_page", Json::array({"x"})),
         {"bad.json: setting \"store_page\"", "expected a string, found an array"}},
        {"duplicate key", duplicated,
         {"bad.json: setting \"store_page\" appears more than once", "expected each setting once"}},
        {"one key missing", without({"more_games"}),
         {"bad.json: missing setting \"more_games\" (another product's store page): expected a string value for it"},
         {"store_page", "privacy_policy"}},
        {"two keys missing", without({"store_page", "more_games"}),
         {"bad.json: missing settings \"store_page\"", "\"more_games\"", "expected a string value for each"},
         {"privacy_policy"}},
        {"empty object", "{}", {"bad.json: missing settings", "\"store_page\"", "\"privacy_policy\"", "\"more_games\""}},
    };
}

TEST(SettingsParse, BadFilesAreReportedWithTheirPlaceAndWhatWasExpected) {
    for (const BadCase& bad : bad_cases()) {
        SCOPED_TRACE(bad.name);
        const auto result = Settings::parse(bad.text, "bad.json");
        // Fatal, because std::get on the other alternative throws. A row that parses by mistake
        // therefore ends the test, and later rows are not tried.
        ASSERT_TRUE(std::holds_alternative<SettingsError>(result));
        const std::string& message = std::get<SettingsError>(result).message;
        for (const std::string& part : bad.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
        // The underscore matters in the row for one missing key: the message describes more_games
        // with the words "store page", which do not match the absent part "store_page".
        for (const std::string& part : bad.absent) EXPECT_EQ(message.find(part), std::string::npos) << message;
    }
}

TEST(SettingsParse, CompleteFileGivesEveryValueInTableOrder) {
    const auto result = Settings::parse(complete().dump(2), "good.json");
    // The message after the check is evaluated only when the check fails, and then the result
    // holds the error, so this std::get does not throw.
    ASSERT_TRUE(std::holds_alternative<Settings>(result)) << std::get<SettingsError>(result).message;
    const Settings& settings = std::get<Settings>(result);

    std::vector<std::string> expected;
    for (const rb::SettingKey& key : Settings::known_keys()) {
        EXPECT_TRUE(settings.has(key.name));
        EXPECT_EQ(settings.get(key.name), value_for(key.name));
        expected.push_back(value_for(key.name));
    }
    EXPECT_EQ(settings.values(), expected);
    EXPECT_FALSE(settings.has("Store_Page"));
    EXPECT_FALSE(settings.has(""));
}

// The value holds a non-ASCII letter, quotes, a backslash and a trailing space. dump() escapes the
// quotes and the backslash, so the parser has to undo that, and it must not trim the end.
TEST(SettingsParse, ValuesAreTakenAsWrittenWhateverTheKeyOrder) {
    Json reversed = Json::object();
    const auto keys = Settings::known_keys();
    // Walks the table from the end, and ordered_json keeps that order, so the text lists the last
    // key first.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) reversed[std::string(key->name)] = "\u00e9 \"quoted\" \\ ";
    const auto result = Settings::parse(reversed.dump(), "good.json");
    ASSERT_TRUE(std::holds_alternative<Settings>(result)) << std::get<SettingsError>(result).message;
    for (const rb::SettingKey& key : keys) EXPECT_EQ(std::get<Settings>(result).get(key.name), "\u00e9 \"quoted\" \\ ");
}

class SettingsFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.ok());
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (dir_ / name).string();
        // The unnamed stream is flushed and closed at the end of this statement, so the file is
        // whole before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    rb::test::TempDir temp_{"roadbound-settings"};  // first: removed after the members below
    std::filesystem::path dir_ = temp_.path();
};

TEST_F(SettingsFile, ReadsAGoodFile) {
    const auto result = Settings::read_file(write("settings.json", complete().dump(2)));
    ASSERT_TRUE(std::holds_alternative<Settings>(result)) << std::get<SettingsError>(result).message;
    EXPECT_EQ(std::get<Settings>(result).get("privacy_policy"), value_for("privacy_policy"));
}

TEST_F(SettingsFile, ErrorsNameThePathThatWasRead) {
    const std::string path = write("broken.json", without({"store_page"}));
    const auto result = Settings::read_file(path);
    ASSERT_TRUE(std::holds_alternative<SettingsError>(result));
    // rfind from position 0 can match only at the start, so a result of 0 means that the message
    // begins with the path.
    EXPECT_EQ(std::get<SettingsError>(result).message.rfind(path + ": missing setting \"store_page\"", 0), 0u)
        << std::get<SettingsError>(result).message;
}

TEST_F(SettingsFile, UnreadableFilesNameThePathAndTheReason) {
    struct Case {
        std::string path;
        std::string reason;
    };
    // The first path is never written, and the second is the folder itself. Linux lets a folder be
    // opened for reading and fails at the read, so a check of the open alone would not catch it.
    const Case cases[] = {
        {(dir_ / "absent.json").string(), "No such file or directory"},
        {dir_.string(), "Is a directory"},
    };
    for (const Case& unreadable : cases) {
        SCOPED_TRACE(unreadable.path);
        const auto result = Settings::read_file(unreadable.path);
        ASSERT_TRUE(std::holds_alternative<SettingsError>(result));
        const std::string& message = std::get<SettingsError>(result).message;
        EXPECT_NE(message.find(unreadable.path + ": cannot read the settings file"), std::string::npos) << message;
        EXPECT_NE(message.find(unreadable.reason), std::string::npos) << message;
        EXPECT_NE(message.find("expected a readable JSON file"), std::string::npos) << message;
    }
}

TEST(ProjectSettings, ConfigFileReadsCleanly) {
    const auto result = Settings::read_file(ROADBOUND_CONFIG_DIR "/settings.json");
    ASSERT_TRUE(std::holds_alternative<Settings>(result)) << std::get<SettingsError>(result).message;
    // The values are not compared with anything, only required not to be empty, so the file can be
    // edited without changing this test.
    for (const std::string& value : std::get<Settings>(result).values()) EXPECT_FALSE(value.empty());
}

}  // namespace
