#pragma once

#include <cstdint>
#include <initializer_list>

namespace vx::text {

// Name tables of the language utility, in UTF-8. Each returns the names of a language (7 days from
// Monday, 12 months from January), or null when the language has no entry.
const char* const* DayNames(uint32_t languageId);
const char* const* AbbrDayNames(uint32_t languageId);
const char* const* MonthNames(uint32_t languageId);
const char* const* AbbrMonthNames(uint32_t languageId);

constexpr uint32_t kDaysInWeek = 7;
constexpr uint32_t kMonthsInYear = 12;

// Whether a language id is one of a list, as the per-language rules are written.
inline bool IsOneOf(uint32_t languageId, std::initializer_list<uint32_t> languageIds) {
    for (uint32_t candidate : languageIds) {
        if (languageId == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace vx::text
