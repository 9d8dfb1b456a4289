/*
 * Builds name lists and spelling hints for error messages and trims library messages to their
 * useful part. closest_name measures the given name against each known one with a bounded edit
 * distance, tightening the bound as better matches turn up, and suggestion words the result. An
 * empty result means no match.
 */
#include "engine/text.h"

#include <algorithm>
#include <cctype>

namespace rb {

std::string join(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

namespace {

// The cast matters because std::tolower is undefined for negative values other than EOF.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Levenshtein distance ignoring case, or `limit` when it is `limit` or more. Only cells within
// `limit` of the diagonal can stay below it, so the work is linear in the length, and names
// whose lengths differ by `limit` or more are not compared at all.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit) {
    const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (gap >= limit) return limit;
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = std::min(j, limit);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        const std::size_t from = i > limit ? i - limit : 1;
        const std::size_t to = std::min(b.size(), i + limit);
        // A single row serves the whole table, so the previous row's upper-left cell is saved
        // before being overwritten.
        std::size_t diagonal = row[from - 1];
        row[from - 1] = from == 1 ? std::min(i, limit) : limit;
        std::size_t best = row[from - 1];
        for (std::size_t j = from; j <= to; ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({limit, row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            best = std::min(best, row[j]);
            diagonal = above;
        }
        if (to < b.size()) row[to + 1] = limit;
        // Later rows build on this one without going lower, so the final distance cannot drop
        // below limit again.
        if (best >= limit) return limit;
    }
    return row[b.size()];
}

}  // namespace

std::string closest_name(std::string_view name, const std::vector<std::string>& known) {
    std::string best;
    std::size_t best_distance = 3;
    for (const std::string& k : known) {
        const std::size_t d = edit_distance(name, k, best_distance);
        // Strict comparison keeps the earliest of equally close names. An exact match is skipped,
        // but "ABC" against "abc" has distance 0 and wins.
        if (d < best_distance && k != name) {
            best = k;
            best_distance = d;
        }
    }
    return best;
}

std::string suggestion(std::string_view name, const std::vector<std::string>& known) {
    const std::string best = closest_name(name, known);
    return best.empty() ? std::string() : " (did you mean \"" + best + "\"?)";
}

std::string text_after_colon(std::string_view message) {
    if (message.starts_with("[json.exception."))
        if (const std::size_t end = message.find("] "); end != std::string_view::npos) message.remove_prefix(end + 2);
    const std::size_t column = message.find("column ");
    const std::size_t colon = message.find(": ", column == std::string_view::npos ? 0 : column);
    return std::string(colon == std::string_view::npos ? message : message.substr(colon + 2));
}

}  // namespace rb
