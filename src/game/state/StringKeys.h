#pragma once
// The keys of the preference store. A key is not its member's name but the decimal text of the
// legacy string hash of a fixed source name; players' saves are stored under exactly these
// texts, so the derivation below must never change. Everything is computed at compile time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rb {

// The decimal text of an int32, held by value: at most 11 characters ("-2147483648").
class KeyText {
public:
    static constexpr std::size_t max_size = 11;

    // "-" for negative values, then the digits; no leading zeros, spaces or separators.
    static constexpr KeyText decimal(std::int32_t value) {
        // Work on the magnitude as unsigned so that INT32_MIN needs no signed negation.
        std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                            : static_cast<std::uint32_t>(value);
        std::array<char, max_size> reversed{};
        std::size_t count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + magnitude % 10u);
            magnitude /= 10u;
        } while (magnitude != 0u);

        KeyText text;
        if (value < 0) text.chars_[text.size_++] = '-';
        while (count > 0) text.chars_[text.size_++] = reversed[--count];
        return text;
    }

    constexpr std::string_view view() const { return {chars_.data(), size_}; }
    // The view points into this object: keep the KeyText alive while the view is used (the
    // StringKeys members live for the whole process).
    constexpr operator std::string_view() const { return view(); }

    friend constexpr bool operator==(const KeyText& a, const KeyText& b) {
        return a.view() == b.view();
    }
    friend constexpr bool operator==(const KeyText& a, std::string_view b) { return a.view() == b; }

private:
    constexpr KeyText() = default;

    std::array<char, max_size> chars_{};
    std::size_t size_ = 0;
};

// The legacy string hash: two accumulators walk the name's UTF-16 code units in pairs, the
// first unit of a pair into h1, the second into h2. Source names are ASCII, so each char is
// one code unit; bytes are widened as unsigned. All arithmetic is unsigned and wraps mod 2^32.
constexpr std::int32_t legacy_hash(std::string_view source_name) {
    std::uint32_t h1 = 5381u;
    std::uint32_t h2 = 5381u;
    for (std::size_t i = 0; i < source_name.size(); i += 2) {
        h1 = ((h1 << 5) + h1) ^ static_cast<unsigned char>(source_name[i]);
        if (i + 1 < source_name.size())
            h2 = ((h2 << 5) + h2) ^ static_cast<unsigned char>(source_name[i + 1]);
    }
    // Conversion to a signed type is modular since C++20: this reads the bits as int32.
    return static_cast<std::int32_t>(h1 + h2 * 1566083941u);
}

constexpr KeyText legacy_key(std::string_view source_name) {
    return KeyText::decimal(legacy_hash(source_name));
}

static_assert(legacy_key("Key_LevelType") == "1574684484");
static_assert(legacy_key("Key_Sound") == "1518745611");

// Holder of the setting keys; member names are the ones the scenes and the headless scripts
// use, letter for letter. Some members deliberately share a source name and so name the same
// stored value (Key_Challenge and Key_Survival; Key_Loop_Sound and Key_Is_Splash).
struct StringKeys {
    static constexpr KeyText Key_LevelType = legacy_key("Key_LevelType");
    static constexpr KeyText Key_CashtOTAL = legacy_key("Key_CashtOTAL");
    static constexpr KeyText Key_Challenge = legacy_key("Key_Survival");
    static constexpr KeyText Key_Loop = legacy_key("Key_Loop");
    static constexpr KeyText Key_Challenge_Overall = legacy_key("Key_Survival_Overall");
    static constexpr KeyText Key_Loop_Overall = legacy_key("Key_Loop_Overall");
    static constexpr KeyText Key_Loop_Sound = legacy_key("Key_Sound");
    static constexpr KeyText Key_Is_Splash = legacy_key("Key_Sound");
    static constexpr KeyText Key_Loading = legacy_key("Key_Loading");
    static constexpr KeyText Key_Timer = legacy_key("Key_Timer");
    static constexpr KeyText Key_Time = legacy_key("Key_Time");
    static constexpr KeyText Key_Envoirment = legacy_key("Key_Envoirment");
    static constexpr KeyText Key_Cars = legacy_key("Key_Cars");
    static constexpr KeyText Key_Custom_Cars = legacy_key("Key_Custom_Cars");
    static constexpr KeyText Key_UI = legacy_key("Key_UI");
    static constexpr KeyText Key_Wapone = legacy_key("Key_Wapone");
    static constexpr KeyText Key_Survival = legacy_key("Key_Survival");
    static constexpr KeyText Key_Survival_OverAll = legacy_key("Key_Survival_OverAll");
    static constexpr KeyText Key_Level_TypeOverAll = legacy_key("Key_Level_TypeOverAll");

    // Per level type 0...12. Entry 12 reuses the source name of entry 2 (there is no
    // "Level13"), so level types 2 and 12 share their progress.
    static constexpr std::array<KeyText, 13> Key_Levels{
        legacy_key("Level1"),  legacy_key("Level2"),  legacy_key("Level3"),
        legacy_key("Level4"),  legacy_key("Level5"),  legacy_key("Level6"),
        legacy_key("Level7"),  legacy_key("Level8"),  legacy_key("Level9"),
        legacy_key("Level10"), legacy_key("Level11"), legacy_key("Level12"),
        legacy_key("Level3"),
    };
    static constexpr std::array<KeyText, 13> Key_Levels_Max{
        legacy_key("Level1_Max"),  legacy_key("Level2_Max"),  legacy_key("Level3_Max"),
        legacy_key("Level4_Max"),  legacy_key("Level5_Max"),  legacy_key("Level6_Max"),
        legacy_key("Level7_Max"),  legacy_key("Level8_Max"),  legacy_key("Level9_Max"),
        legacy_key("Level10_Max"), legacy_key("Level11_Max"), legacy_key("Level12_Max"),
        legacy_key("Level3_Max"),
    };

    // Highest challenge level that Key_Challenge_Overall is raised to.
    static constexpr std::int32_t survivalmax = 10;
    // Highest level number within a level type.
    static constexpr std::int32_t time = 10;

    // The key of `type`'s entry in Key_Levels or Key_Levels_Max; nullopt for a level type
    // without an entry (13, any value above 12, negative values).
    static constexpr std::optional<std::string_view> level_entry(const std::array<KeyText, 13>& table,
                                                                 std::int32_t type) {
        if (type < 0 || static_cast<std::size_t>(type) >= table.size()) return std::nullopt;
        return table[static_cast<std::size_t>(type)].view();
    }

    // The named (not indexed) members with the names scripts use, in declaration order.
    struct Named {
        std::string_view name;
        const KeyText* key;
    };
    static constexpr std::array<Named, 19> named{{
        {"Key_LevelType", &Key_LevelType},
        {"Key_CashtOTAL", &Key_CashtOTAL},
        {"Key_Challenge", &Key_Challenge},
        {"Key_Loop", &Key_Loop},
        {"Key_Challenge_Overall", &Key_Challenge_Overall},
        {"Key_Loop_Overall", &Key_Loop_Overall},
        {"Key_Loop_Sound", &Key_Loop_Sound},
        {"Key_Is_Splash", &Key_Is_Splash},
        {"Key_Loading", &Key_Loading},
        {"Key_Timer", &Key_Timer},
        {"Key_Time", &Key_Time},
        {"Key_Envoirment", &Key_Envoirment},
        {"Key_Cars", &Key_Cars},
        {"Key_Custom_Cars", &Key_Custom_Cars},
        {"Key_UI", &Key_UI},
        {"Key_Wapone", &Key_Wapone},
        {"Key_Survival", &Key_Survival},
        {"Key_Survival_OverAll", &Key_Survival_OverAll},
        {"Key_Level_TypeOverAll", &Key_Level_TypeOverAll},
    }};

    // The key text of a member given by its name, as headless scripts write it:
    // "Key_CashtOTAL", or an array entry "Key_Levels[3]" / "Key_Levels_Max[12]" with a
    // canonical decimal index 0...12 (no sign, no leading zero, so "010" cannot be misread as
    // octal). Anything else, the int members included, gives nullopt. The view refers to a
    // member and stays valid for the whole process.
    static constexpr std::optional<std::string_view> find(std::string_view member) {
        for (const Named& entry : named)
            if (entry.name == member) return entry.key->view();

        if (const auto index = array_index(member, "Key_Levels["))
            return Key_Levels[*index].view();
        if (const auto index = array_index(member, "Key_Levels_Max["))
            return Key_Levels_Max[*index].view();
        return std::nullopt;
    }

private:
    // The index of "PREFIX<digits>]" when it names an entry of a 13-entry array.
    static constexpr std::optional<std::size_t> array_index(std::string_view member,
                                                            std::string_view prefix) {
        if (!member.starts_with(prefix) || !member.ends_with(']')) return std::nullopt;
        const std::string_view digits =
            member.substr(prefix.size(), member.size() - prefix.size() - 1);
        if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
        std::size_t index = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            index = index * 10 + static_cast<std::size_t>(c - '0');
            // Stopping here keeps arbitrarily long digit strings from overflowing.
            if (index >= Key_Levels.size()) return std::nullopt;
        }
        return index;
    }
};

}  // namespace rb
