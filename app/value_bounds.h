// The bounds of the values a command takes: the size of any number, the
// range of the keys that have one of their own, the length of a text, and
// what makes a text blank. The call's check holds a body to them
// (app/call_check.h), and the page's fields hold the same
// (frontend/src/format/inputRules.ts, through frontend/src/limits.json).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tillora {

// The largest size of any number a record command takes, either way: an
// amount beyond it is a slip of the keyboard, and no double keeps cents there.
inline constexpr double kAmountLimit = 1e12;

// The highest annual rate a record stores, as a fraction: 10 is 1,000 %, the
// most the page's rate fields take.
inline constexpr double kRateLimit = 10;

// The range one body key's number must lie in, in whatever command declares
// it (or in the commands named): a rate or a count outside it is refused with the rule `out_of_range`
// and both bounds ("<key> must be between <low> and <high>"), an amount below
// 0 with the rule `negative` ("<key> must be non-negative"). The page's
// fields hold the same ranges (frontend/src/format/inputRules.ts).
struct NumberBound {
  std::string_view key;
  double low;
  double high;
  // The commands whose key this is, where the same key of another command
  // means something else (a one-time income's `amount` is no transfer's);
  // empty: every command that declares the key.
  std::span<const std::string_view> commands = {};
};
// The amounts that move money one way only: a transfer's, a sandbox bill's,
// and a bill's steps and month amounts (a payment into a card or a line of
// credit among them, live or in a sandbox), as its default amount does. An
// income's, a one-time income's or expense's and a spending entry's amounts
// are not among them: they are stored as given (a negative spending entry
// corrects what was spent).
inline constexpr std::string_view kOneWayAmountCommands[] = {
    "create_one_time_transfer", "update_one_time_transfer", "create_sandbox_bill", "update_sandbox_bill",
    "create_bill_schedule",     "update_bill_schedule",     "set_month_override",  "upsert_bill_override"};
inline constexpr NumberBound kNumberBounds[] = {
    // Rates, as annual fractions.
    {"interest_rate", 0, kRateLimit},
    {"escalation_rate", 0, kRateLimit},
    {"loan_annual_rate", 0, kRateLimit},
    // A loan runs for at least a month.
    {"loan_term_months", 1, kAmountLimit},
    // Amounts that have no direction to give them a sign: what a card may
    // owe, what a loan was, the amount an adjustment sets, the monthly
    // budget of a payoff plan.
    {"credit_limit", 0, kAmountLimit},
    {"loan_original_principal", 0, kAmountLimit},
    {"new_amount", 0, kAmountLimit},
    {"monthly_budget", 0, kAmountLimit},
    // Payments and the amounts of bills and transfers: below 0 a payment
    // would turn into a draw, and a bill or a transfer would run backwards.
    {"fixed_amount", 0, kAmountLimit},
    {"cc_fixed_amount", 0, kAmountLimit},
    {"cc_monthly_payment", 0, kAmountLimit},
    {"default_amount", 0, kAmountLimit},
    {"amount", 0, kAmountLimit, kOneWayAmountCommands},
    // A card's statement amounts, this month's and next.
    {"m1_amount", 0, kAmountLimit},
    {"m2_amount", 0, kAmountLimit},
    // A flag: a scenario is the baseline (1) or not (0), and is read so
    // everywhere; another value would be read as one by some readers and as
    // the other by the rest.
    {"is_baseline", 0, 1},
};

// The longest text a record command takes, in characters: far beyond any
// label or note a person writes, far below what would bloat the data file.
inline constexpr std::int64_t kTextLimit = 4000;

// The characters that show nothing on their own: a required text made only
// of them (a label of a no-break space or a zero-width space) reads as no
// text to a person, so it is refused as missing ("<key> required"), and the
// page's fields say so before it is sent. Inclusive ranges of code points:
// the blanks and line ends, the other spaces of Unicode, and the invisible
// marks, joiners, fillers (the Hangul ones, the blank Braille pattern),
// inherent vowels, variation selectors, tags and direction controls.
struct CodePointRange {
  char32_t first;
  char32_t last;
};
inline constexpr CodePointRange kBlankCharacters[] = {
    {0x0009, 0x000D},   {0x0020, 0x0020},   {0x00A0, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F},
    {0x061C, 0x061C},   {0x115F, 0x1160},   {0x1680, 0x1680}, {0x17B4, 0x17B5}, {0x180B, 0x180F},
    {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064}, {0x206A, 0x206F}, {0x2800, 0x2800},
    {0x3000, 0x3000},   {0x3164, 0x3164},   {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0},
    {0xE0000, 0xE007F}, {0xE0100, 0xE01EF},
};

// Whether `text` (UTF-8) holds nothing but kBlankCharacters; the empty text
// is blank. A byte that starts no valid sequence counts as a character seen.
constexpr bool is_blank_text(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + std::size_t(length) > text.size()) return false;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + std::size_t(k)]) & 0x3F);
    bool seen_nothing = false;
    for (const CodePointRange& r : kBlankCharacters) seen_nothing = seen_nothing || (c >= r.first && c <= r.last);
    if (!seen_nothing) return false;
    i += std::size_t(length);
  }
  return true;
}

}  // namespace tillora
