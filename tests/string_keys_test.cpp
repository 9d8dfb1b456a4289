// The key texts are the stored data: a changed text loses every player's progress. The expected
// texts below are written out by hand, never derived with the code under test.

#include "game/state/StringKeys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace rb {
namespace {

// One row joins a StringKeys member to its lookup name and stored text, so a single table checks
// both direct access and find(). Two rows may hold the same text: Key_Challenge and Key_Survival
// both expect "862871356".
struct KeyCase {
    std::string_view name;  // as a headless script names the member
    // This copy is taken from the member itself, so the direct check never goes through find() and
    // a broken name lookup can't hide a changed text.
    KeyText key;
    // Signed decimal text, so a minus sign is part of the key: "-9413840" and "9413840" would be
    // different keys.
    std::string_view expected;
};

// Every key member and every array entry, with the text that existing saves use.
const KeyCase kEveryKey[] = {
    {"Key_LevelType", StringKeys::Key_LevelType, "1574684484"},
    {"Key_CashtOTAL", StringKeys::Key_CashtOTAL, "-952553405"},
    {"Key_Challenge", StringKeys::Key_Challenge, "862871356"},
    {"Key_Loop", StringKeys::Key_Loop, "-647199980"},
    {"Key_Challenge_Overall", StringKeys::Key_Challenge_Overall, "-1809565490"},
    {"Key_Loop_Overall", StringKeys::Key_Loop_Overall, "563864806"},
    {"Key_Loop_Sound", StringKeys::Key_Loop_Sound, "1518745611"},
    {"Key_Is_Splash", StringKeys::Key_Is_Splash, "1518745611"},
    {"Key_Loading", StringKeys::Key_Loading, "-2045385002"},
    {"Key_Timer", StringKeys::Key_Timer, "-1378150597"},
    {"Key_Time", StringKeys::Key_Time, "488747469"},
    {"Key_Envoirment", StringKeys::Key_Envoirment, "1916118655"},
    {"Key_Cars", StringKeys::Key_Cars, "1167709255"},
    {"Key_Custom_Cars", StringKeys::Key_Custom_Cars, "-1417401233"},
    {"Key_UI", StringKeys::Key_UI, "-9413840"},
    {"Key_Wapone", StringKeys::Key_Wapone, "-2022432254"},
    {"Key_Survival", StringKeys::Key_Survival, "862871356"},
    {"Key_Survival_OverAll", StringKeys::Key_Survival_OverAll, "1262510126"},
    {"Key_Level_TypeOverAll", StringKeys::Key_Level_TypeOverAll, "-2078373530"},

    {"Key_Levels[0]", StringKeys::Key_Levels[0], "-210929929"},
    {"Key_Levels[1]", StringKeys::Key_Levels[1], "192354598"},
    {"Key_Levels[2]", StringKeys::Key_Levels[2], "-1373729343"},
    {"Key_Levels[3]", StringKeys::Key_Levels[3], "-614214456"},
    {"Key_Levels[4]", StringKeys::Key_Levels[4], "2114668899"},
    {"Key_Levels[5]", StringKeys::Key_Levels[5], "-1777013870"},
    {"Key_Levels[6]", StringKeys::Key_Levels[6], "951869485"},
    {"Key_Levels[7]", StringKeys::Key_Levels[7], "998923652"},
    {"Key_Levels[8]", StringKeys::Key_Levels[8], "-567160289"},
    {"Key_Levels[9]", StringKeys::Key_Levels[9], "1684659559"},
    {"Key_Levels[10]", StringKeys::Key_Levels[10], "1684659558"},
    {"Key_Levels[11]", StringKeys::Key_Levels[11], "1684659557"},
    {"Key_Levels[12]", StringKeys::Key_Levels[12], "-1373729343"},

    {"Key_Levels_Max[0]", StringKeys::Key_Levels_Max[0], "685535410"},
    {"Key_Levels_Max[1]", StringKeys::Key_Levels_Max[1], "1493396119"},
    {"Key_Levels_Max[2]", StringKeys::Key_Levels_Max[2], "-1993710468"},
    {"Key_Levels_Max[3]", StringKeys::Key_Levels_Max[3], "1331255649"},
    {"Key_Levels_Max[4]", StringKeys::Key_Levels_Max[4], "361254470"},
    {"Key_Levels_Max[5]", StringKeys::Key_Levels_Max[5], "1169115179"},
    {"Key_Levels_Max[6]", StringKeys::Key_Levels_Max[6], "1976975888"},
    {"Key_Levels_Max[7]", StringKeys::Key_Levels_Max[7], "1591637749"},
    {"Key_Levels_Max[8]", StringKeys::Key_Levels_Max[8], "621636570"},
    {"Key_Levels_Max[9]", StringKeys::Key_Levels_Max[9], "1677385288"},
    {"Key_Levels_Max[10]", StringKeys::Key_Levels_Max[10], "1677380041"},
    {"Key_Levels_Max[11]", StringKeys::Key_Levels_Max[11], "1677378886"},
    {"Key_Levels_Max[12]", StringKeys::Key_Levels_Max[12], "-1993710468"},
};

// The checks are EXPECT, not ASSERT, so one run reports every changed text instead of stopping at
// the first, and the trace gives the member's name.
TEST(StringKeys, EveryMemberHoldsItsStoredKeyText) {
    for (const KeyCase& c : kEveryKey) {
        SCOPED_TRACE(c.name);
        // Both sides are string views, so length counts as well as content and one extra character
        // in the stored text fails.
        EXPECT_EQ(c.key.view(), c.expected);
    }
}

// Array entries are looked up by their full spelling, index included, such as "Key_Levels[12]".
TEST(StringKeys, FindResolvesEveryMemberNameToItsKeyText) {
    for (const KeyCase& c : kEveryKey) {
        SCOPED_TRACE(c.name);
        // The expected text is wrapped in an optional because find() returns one. A name it can't
        // resolve then compares unequal and is reported, with no empty optional being
        // dereferenced.
        EXPECT_EQ(StringKeys::find(c.name), std::optional<std::string_view>(c.expected));
    }
}

// Equal key texts mean one stored entry: what is saved under either member of a pair is what the
// other reads. Giving one of them a text of its own would cut it off from the existing data. The
// table holds the same pairs, for example "-1373729343" for Key_Levels[2] and Key_Levels[12].
TEST(StringKeys, SharedSourceNamesShareOneStoredValue) {
    EXPECT_TRUE(StringKeys::Key_Challenge == StringKeys::Key_Survival);
    EXPECT_TRUE(StringKeys::Key_Loop_Sound == StringKeys::Key_Is_Splash);
    EXPECT_TRUE(StringKeys::Key_Levels[12] == StringKeys::Key_Levels[2]);
    EXPECT_TRUE(StringKeys::Key_Levels_Max[12] == StringKeys::Key_Levels_Max[2]);
    // Only the case of one letter tells these two apart, and they must stay two keys.
    EXPECT_FALSE(StringKeys::Key_Challenge_Overall == StringKeys::Key_Survival_OverAll);
}

// Reference values from an independent implementation (Python, over the UTF-16-LE code units),
// run once and pasted here. They cover the empty name, odd and even lengths and long names.
TEST(LegacyKey, MatchesAnIndependentReference) {
    // The sources are the names that get hashed, not member names for find(). The two treat input
    // differently: legacy_key("") gives "371857150" and "Key_Levels" has a hash, while find()
    // rejects both.
    struct Case {
        std::string_view source;
        std::string_view expected;
    } const cases[] = {
        {"", "371857150"},
        {"a", "372029373"},
        {"ab", "1093630535"},
        {"abc", "1099313834"},
        {"Privacy", "-959313650"},
        {"Roadbound", "-889237936"},
        {"Level13", "1684659556"},
        {"Level13_Max", "1677382087"},
        {"Key_Levels", "1861082685"},
        {"The quick brown fox jumps over the lazy dog", "2095911695"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // The KeyText is a temporary that lives until this whole statement ends, so its view can
        // be compared here. Don't move the view into a variable without keeping the KeyText too.
        EXPECT_EQ(legacy_key(c.source).view(), c.expected);
    }
}

// Zero must give "0", which a loop that stops once no value is left would turn into empty text.
// The minimum has no positive counterpart in 32 bits, since 2147483648 is one above the maximum,
// so negating it first would overflow. Its text is also the longest possible: a sign and ten
// digits, 11 characters.
TEST(KeyText, DecimalTextAtTheEdgesOfInt32) {
    struct Case {
        std::int32_t value;
        std::string_view expected;
    } const cases[] = {
        {0, "0"},
        {7, "7"},
        {-1, "-1"},
        {10, "10"},
        {-100, "-100"},
        {std::numeric_limits<std::int32_t>::max(), "2147483647"},
        {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(KeyText::decimal(c.value).view(), c.expected);
    }
}

// "1" is shorter than the key and "100" is longer, and both agree with "10" over the shared
// length. A comparison bounded by either side's length alone would accept one of them.
TEST(KeyText, ComparesWholeTextNotAPrefix) {
    const KeyText ten = KeyText::decimal(10);
    EXPECT_TRUE(ten == std::string_view("10"));
    // The view stands on the left here, so equality has to work in both operand orders.
    EXPECT_TRUE(std::string_view("10") == ten);
    EXPECT_FALSE(ten == std::string_view("1"));
    EXPECT_FALSE(ten == std::string_view("100"));
    EXPECT_FALSE(ten == KeyText::decimal(1));
    // This form of initialisation compiles only while the conversion to string_view is implicit.
    // The named key outlives the view taken from it.
    const std::string_view converted = ten;
    EXPECT_EQ(converted, "10");
}

TEST(StringKeys, FindRejectsNamesThatAreNotKeyMembers) {
    // Valid indices run from 0 to 12, written without sign, space or leading zero. Several entries
    // would pass a careless parser: 18446744073709551616 is 2 to the 64th and wraps to 0 in 64
    // bits, and ':' minus '0' is 10, which is in range. "[03]" would give entry 3 a second
    // spelling.
    const std::string_view rejected[] = {
        "",
        "Key_Unknown",
        "key_cashtotal",           // names are case-sensitive
        " Key_CashtOTAL",          // no trimming
        "Key_CashtOTAL ",
        "Privacy",                 // a literal key, not a member
        "survivalmax",             // int members are not keys
        "time",
        "Key_Levels",              // an array needs an index
        "Key_Levels_Max",
        "Key_Levels[13]",          // one past the last level type
        "Key_Levels_Max[13]",
        "Key_Levels[-1]",
        "Key_Levels[+3]",
        "Key_Levels[99999999999999999999]",
        "Key_Levels_Max[18446744073709551616]",
        "Key_Levels[3x]",
        "Key_Levels[x3]",
        "Key_Levels[:]",           // the character after '9'
        "Key_Levels[ 3]",
        "Key_Levels[]",
        "Key_Levels_Max[]",
        "Key_Levels[03]",          // leading zeros are not canonical
        "Key_Levels[00]",
        "Key_Levels[3",
        "Key_Levels3]",
        "Key_Levels[3]]",
        "Key_Levels[[3]",
        "Key_Levels(3)",
        "Key_Level[3]",
        "Key_Levels_Max_[3]",
    };
    for (const std::string_view name : rejected) {
        SCOPED_TRACE(name);
        // Only an empty optional passes. A result that holds an empty text would still count as a
        // found key and fail.
        EXPECT_EQ(StringKeys::find(name), std::nullopt);
    }
}

}  // namespace
}  // namespace rb
