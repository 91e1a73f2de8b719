// The dispatch and the frame: refusal texts, argument kinds, error codes,
// request months and required body keys, on a table of probe commands.
#include "app/dispatch.h"

#include "app/api_error.h"
#include "app/command_test_support.h"
#include "app/month_arg.h"
#include "app/json_kinds.h"
#include "schema/load_error.h"
#include "errors/sqlite_error.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace tillora {
namespace {

// The probe commands touch no file; their calls run in a context without one.
const CommandContext kCtx{std::unexpected(std::string("no database in these tests")), Date{}};

using nlohmann::json;
using ::testing::HasSubstr;

// A command that declares one argument of each kind and echoes what it read.
CommandTable probe_table() {
  // The table registers five commands: "probe" declares one argument of each kind, "no_args"
  // declares none, "throws" raises, "undeclared" reads an argument it never declared, and
  // "needs_label" reads required body keys and carries an HttpForm. Each test builds its own table
  // from here.
  CommandTable t;
  t.add("probe",
        {arg::integer("accountId"), arg::optional_integer("sandboxId"), arg::text("eventType"),
         arg::optional_text("month"), arg::json("body")},
        [](const CommandContext&, const Args& a) -> CommandResult {
          // Absent and null both read as none for the optional readers; this maps none to JSON
          // null so the echo keeps the key and a test can check it with is_null().
          auto opt = [](const auto& v) { return v ? json(*v) : json(nullptr); };
          // Echoing each argument under its own name lets a test check the value the dispatch
          // read, not only that it accepted the call.
          return json{{"accountId", a.integer("accountId")},
                      {"sandboxId", opt(a.optional_integer("sandboxId"))},
                      {"eventType", a.text("eventType")},
                      {"month", opt(a.optional_text("month"))},
                      {"body", a.json("body")}};
        });
  // With no declared arguments this command runs whatever it is sent, which shows that refusals of
  // non-object arguments come from the declared keys alone.
  t.add("no_args", {}, [](const CommandContext&, const Args&) -> CommandResult { return json("ran"); });
  // The exception leaves the handler; the test expects the dispatch to turn it into an api_error
  // with reason "internal" and the exception text as message.
  t.add("throws", {}, [](const CommandContext&, const Args&) -> CommandResult { throw std::runtime_error("boom"); });
  // billId is not in the empty declared list, so reading it fails inside the handler; the test
  // expects that as the command's error, "undeclared: argument billId was not declared", not as a
  // refusal of the arguments.
  t.add("undeclared", {}, [](const CommandContext&, const Args& a) -> CommandResult { return a.integer("billId"); });
  t.add(
      "needs_label", {arg::json("body")},
      [](const CommandContext&, const Args& a) -> CommandResult {
        // label is read before amount, so a body that lacks both reports "label required".
        return json{{"label", required_text(a.json("body"), "label")},
                    {"amount", required_number(a.json("body"), "amount")}};
      },
      HttpForm{"POST", "/probe", "body", {},
               {BodyKey{"label", BodyKind::text, true, false}, BodyKey{"amount", BodyKind::number, true, false}}});
  return t;
}

// Only the required arguments, each of the right kind; sandboxId and month are absent, so both
// optional arguments read as none unless a case adds them.
const json kGood = json::parse(R"({"accountId": 5, "eventType": "bill", "body": {"a": 1}})");

// Works on a copy, so kGood stays the same and no case leaks into the next.
json with(std::string_view key, json value) {
  json args = kGood;
  args[std::string(key)] = std::move(value);
  return args;
}

json without(std::string_view key) {
  json args = kGood;
  // Erasing a key kGood lacks leaves the copy unchanged rather than throwing.
  args.erase(std::string(key));
  return args;
}

// Names match exactly: a different case, a leading or trailing space, a prefix, a plural and the
// empty name all miss, and the refusal quotes the name as sent, so "probe " gives "Command probe
// not found" with two spaces.
TEST(Dispatch, UnknownNamesAreRefusedWithTheNameAsSent) {
  const CommandTable t = probe_table();
  for (const char* name : {"Probe", "probe ", " probe", "prob", "probes", ""}) {
    Answer a = dispatch(t, kCtx, name, kGood);
    EXPECT_EQ(a.kind, Answer::Kind::command_not_found) << name;
    EXPECT_EQ(a.value, json(fmt::format("Command {} not found", name)));
  }
  // A call whose arguments are not an object is refused the same way for an unknown name.
  EXPECT_EQ(dispatch(t, kCtx, "nope", json::binary({1, 2})).value, json("Command nope not found"));
}

// A null refusal means the call must succeed; otherwise the answer must be invalid_args with
// exactly that text, which names the argument, the command, then the reason.
TEST(Dispatch, ArgumentsAreCheckedByKindInDeclaredOrder) {
  const CommandTable t = probe_table();
  struct Case {
    json args;
    const char* refusal;  // null: accepted
  };
  // Extra keys are ignored, both 64-bit bounds pass, 9223372036854775808 is refused as a value
  // rather than a type, and whole floats such as 5.0 and 1e3 are still refused as floating point,
  // 1e3 shown as `1000.0`. Null passes for the optional kinds and for the json kind of body, but
  // not for a required integer or text.
  const Case cases[] = {
      {kGood, nullptr},
      {with("extra", "ignored"), nullptr},
      {with("accountId", -9223372036854775807LL - 1), nullptr},
      {with("accountId", 9223372036854775807LL), nullptr},
      {with("sandboxId", nullptr), nullptr},
      {with("sandboxId", 3), nullptr},
      {with("month", nullptr), nullptr},
      {with("body", nullptr), nullptr},
      {without("accountId"), "invalid args `accountId` for command `probe`: command probe missing required key accountId"},
      {with("accountId", "5"), "invalid args `accountId` for command `probe`: invalid type: string \"5\", expected a 64-bit integer"},
      {with("accountId", 5.5), "invalid args `accountId` for command `probe`: invalid type: floating point `5.5`, expected a 64-bit integer"},
      {with("accountId", json::parse("5.0")), "invalid args `accountId` for command `probe`: invalid type: floating point `5.0`, expected a 64-bit integer"},
      {with("accountId", json::parse("1e3")), "invalid args `accountId` for command `probe`: invalid type: floating point `1000.0`, expected a 64-bit integer"},
      {with("accountId", true), "invalid args `accountId` for command `probe`: invalid type: boolean `true`, expected a 64-bit integer"},
      {with("accountId", nullptr), "invalid args `accountId` for command `probe`: invalid type: null, expected a 64-bit integer"},
      {with("accountId", json::parse("9223372036854775808")), "invalid args `accountId` for command `probe`: invalid value: integer `9223372036854775808`, expected a 64-bit integer"},
      {with("sandboxId", "3"), "invalid args `sandboxId` for command `probe`: invalid type: string \"3\", expected an optional 64-bit integer"},
      {with("eventType", 1), "invalid args `eventType` for command `probe`: invalid type: integer `1`, expected a string"},
      {with("eventType", nullptr), "invalid args `eventType` for command `probe`: invalid type: null, expected a string"},
      {with("month", json::array()), "invalid args `month` for command `probe`: invalid type: sequence, expected an optional string"},
      {without("body"), "invalid args `body` for command `probe`: command probe missing required key body"},
      // Two bad arguments: the one declared first is reported.
      {[] {
         // Both eventType and accountId are wrong here; accountId is declared first, so its
         // refusal, quoting "x", is the one reported.
         json a = with("eventType", 1);
         a["accountId"] = "x";
         return a;
       }(),
       "invalid args `accountId` for command `probe`: invalid type: string \"x\", expected a 64-bit integer"},
      {json::array(), "invalid args `accountId` for command `probe`: command probe missing required key accountId"},
      {json(nullptr), "invalid args `accountId` for command `probe`: command probe missing required key accountId"},
  };
  for (const auto& c : cases) {
    const json& args = c.args;
    Answer a = dispatch(t, kCtx, "probe", args);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(a.ok()) << args.dump() << " -> " << a.value.dump();
      // Only accountId and body are compared; for the two 64-bit bounds this shows the value
      // arrives unchanged.
      EXPECT_EQ(a.value["accountId"], args["accountId"]);
      EXPECT_EQ(a.value["body"], args["body"]);
    } else {
      EXPECT_EQ(a.kind, Answer::Kind::invalid_args) << args.dump();
      EXPECT_EQ(a.value, json(c.refusal)) << args.dump();
    }
  }
}

TEST(Dispatch, OptionalArgumentsReadAbsentAndNullAsNone) {
  // month is null and sandboxId absent: both read as none, and the echo gives null for each.
  Answer a = dispatch(probe_table(), kCtx, "probe", with("month", nullptr));
  ASSERT_TRUE(a.ok());
  EXPECT_TRUE(a.value["sandboxId"].is_null());
  EXPECT_TRUE(a.value["month"].is_null());
  json args = with("month", "2025-03");
  args["sandboxId"] = 7;
  // Given values come back as sent: sandboxId 7 and the month text "2025-03", unparsed, since the
  // dispatch checks only its kind.
  Answer b = dispatch(probe_table(), kCtx, "probe", args);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b.value["sandboxId"], 7);
  EXPECT_EQ(b.value["month"], "2025-03");
}

// Arguments that are not an object (raw bytes, a list, a text) have no keys:
// a command that declares arguments refuses the call at its first one, one
// without arguments runs.
TEST(Dispatch, ArgumentsThatAreNotAnObjectAreRefusedOnlyByCommandsWithArguments) {
  const CommandTable t = probe_table();
  // json("{}") is a string value, not an object, and null is no object either; neither has keys
  // for the dispatch to read.
  for (const json& args : {json::binary({0x7b, 0x7d}), json::array({1}), json("{}"), json(nullptr)}) {
    Answer a = dispatch(t, kCtx, "probe", args);
    EXPECT_EQ(a.kind, Answer::Kind::invalid_args) << args.dump();
    EXPECT_EQ(a.value, json("invalid args `accountId` for command `probe`: command probe missing required key "
                            "accountId"));
    // The refusal carries ErrorCode::bad_argument in its error as well as the text in its value.
    EXPECT_EQ(a.error.code, ErrorCode::bad_argument);
    Answer b = dispatch(t, kCtx, "no_args", args);
    ASSERT_TRUE(b.ok()) << args.dump();
    EXPECT_EQ(b.value, "ran");
  }
}

// The thrown text becomes the message, and with the command name in front, the detail: "throws:
// boom"; the code stays "error" and the reason "internal".
TEST(Dispatch, AnEscapingExceptionBecomesTheCommandsError) {
  const CommandTable t = probe_table();
  Answer a = dispatch(t, kCtx, "throws", json::object());
  EXPECT_EQ(a.kind, Answer::Kind::api_error);
  EXPECT_EQ(a.value, json({{"code", "error"}, {"detail", "throws: boom"}, {"reason", "internal"}, {"message", "boom"}}));
  Answer b = dispatch(t, kCtx, "undeclared", json::object());
  EXPECT_EQ(b.kind, Answer::Kind::api_error);
  // Only part of the message is checked, through HasSubstr.
  EXPECT_THAT(b.message(), HasSubstr("undeclared: argument billId was not declared"));
}

TEST(Dispatch, ARegisteredNameCannotBeRegisteredTwice) {
  CommandTable t = probe_table();
  // Registering a name already in the table throws std::logic_error rather than replacing the
  // first handler.
  EXPECT_THROW(t.add("probe", {}, [](const CommandContext&, const Args&) -> CommandResult { return nullptr; }), std::logic_error);
}

// The answer's code follows the Error's ErrorCode: confirm_required and budget_below_minimum pass
// through, while messages that merely quote those words keep code "error".
TEST(Frame, ErrorCodeTravelsWithTheErrorAndIsNeverReadFromTheMessage) {
  struct Case {
    Error error;
    const char* code;
    const char* reason;
  };
  const Case cases[] = {
      {Error{ErrorCode::confirm_required, "confirm_required: 3 scheduled rows"}, "confirm_required",
       "confirm_required"},
      {Error{ErrorCode::budget_below_minimum, "budget 10 is below the minimums"}, "budget_below_minimum",
       "budget_below_minimum"},
      // User text that quotes the words of a code is still a plain error.
      {invalid_error("bad month: confirm_required"), "error", "invalid"},
      {invalid_error("x below the cards' combined minimum payments y"), "error", "invalid"},
      {database_error("confirm_required"), "error", "database"},
  };
  for (const auto& c : cases) {
    // A fresh table for each case; the handler captures c by reference, which stays valid because
    // the table is used only within this iteration.
    const CommandTable t = [&] {
      CommandTable table;
      table.add("cmd", {},
                [&](const CommandContext&, const Args&) -> CommandResult { return std::unexpected(c.error); });
      return table;
    }();
    // The dispatch adds the command's name, once, to the lower layer's error.
    Answer a = dispatch(t, kCtx, "cmd", json::object());
    ASSERT_EQ(a.kind, Answer::Kind::api_error);
    EXPECT_EQ(a.error.command, "cmd");
    // The detail is "cmd: " followed by error_detail of the error as the handler returned it, so
    // the name appears once; the message is left without it.
    EXPECT_EQ(a.value, json({{"code", c.code},
                             {"detail", "cmd: " + error_detail(c.error)},
                             {"reason", c.reason},
                             {"message", c.error.message}}))
        << c.error.message;
  }
  // A text alone, the empty one included, always gives code "error".
  for (const char* text : {"confirm_required", "below the cards' combined minimum payments", ""})
    EXPECT_EQ(error_to_value(to_api_error(text))["code"], "error") << text;
  Error chart = invalid_error("chart 5 not found");
  chart.command = "delete_chart";
  // error_detail joins command, reason and message with ": ".
  EXPECT_EQ(error_detail(chart), "delete_chart: invalid: chart 5 not found");
  Error table = database_error({1, "no such table: accounts"});
  table.command = "list_accounts";
  // For a database error the detail names "sqlite" where the reason word would go.
  EXPECT_EQ(error_detail(table), "list_accounts: sqlite: no such table: accounts");
}

// An absent month gives the context's month; "2025-03" gives the first day; a full date keeps its
// day. 2024-02-29 is a leap day and passes, 2025-02-29 and 2025-04-31 are out of range, and each
// failure names its parse reason after "bad month: ".
TEST(Frame, RequestMonthsParseAsDatesAndKeepTheirDay) {
  const Date march{std::chrono::year{2025}, std::chrono::March, std::chrono::day{1}};
  struct Case {
    std::optional<std::string> month;
    const char* want;  // the resolved text, or the error detail
    bool ok;
  };
  const Case cases[] = {
      {std::nullopt, "2025-03-01", true},
      {"2025-03", "2025-03-01", true},
      {"2025-03-15", "2025-03-15", true},
      {"2024-02-29", "2024-02-29", true},
      {"2025-13", "bad month: input is out of range", false},
      {"2025-00", "bad month: input is out of range", false},
      {"2025-02-29", "bad month: input is out of range", false},
      {"2025-04-31", "bad month: input is out of range", false},
      {"2025/03", "bad month: input contains invalid characters", false},
      {"March 2025", "bad month: input contains invalid characters", false},
      {"2025-03-01x", "bad month: trailing input", false},
      {"2025-03-", "bad month: premature end of input", false},
      {"", "bad month: premature end of input", false},
  };
  for (const auto& c : cases) {
    auto r = resolve_month_arg(c.month, march);
    if (c.ok) {
      ASSERT_TRUE(r) << c.month.value_or("none") << ": " << r.error().message;
      EXPECT_EQ(*r, c.want);
    } else {
      ASSERT_FALSE(r) << c.month.value_or("none");
      // A failure must equal the bad_month refusal for field "month" with that detail.
      EXPECT_EQ(r.error(), api_refusal(ErrorRule::bad_month, "month", c.want));
    }
  }
  // The current month of a context is the first day of its today.
  const CommandContext mid_march{std::string("unused"), std::chrono::year{2025} / 3 / 15};
  EXPECT_EQ(mid_march.current_month(), march);
  EXPECT_EQ(unsigned(mid_march.current_month().day()), 1u);
}

// A required key counts only in its own kind: a label must be text that shows something, and an
// amount a number, so "12" as text is refused.
TEST(Frame, RequiredBodyKeysCountOnlyInTheirKind) {
  const CommandTable t = probe_table();
  struct Case {
    const char* body;
    const char* detail;  // null: accepted
  };
  const Case cases[] = {
      {R"({"label": "Rent", "amount": 12})", nullptr},
      {R"({"label": " x", "amount": 1.5})", nullptr},
      {R"({"label": "", "amount": 1.5})", "label required"},
      {R"({"label": " \t", "amount": 1.5})", "label required"},
      // What shows nothing to a person is no label: no-break, zero-width,
      // ideographic spaces, a byte-order mark, a soft hyphen.
      {R"({"label": "\u00a0", "amount": 1})", "label required"},
      {R"({"label": "\u200b", "amount": 1})", "label required"},
      {R"({"label": "\u3000 \ufeff\u00ad\r\n", "amount": 1})", "label required"},
      {R"({"label": "a\u200b", "amount": 1})", nullptr},
      {R"({"label": "\u00e9", "amount": 1})", nullptr},
      {R"(null)", "label required"},
      {R"([{"label": "Rent"}])", "label required"},
      {R"("label")", "label required"},
      {R"({"label": 3, "amount": 12})", "label required"},
      {R"({"label": "Rent"})", "amount required"},
      {R"({"label": "Rent", "amount": "12"})", "amount required"},
  };
  for (const auto& c : cases) {
    // The body text is parsed and sent under the "body" argument, the one needs_label declares.
    Answer a = dispatch(t, kCtx, "needs_label", json{{"body", json::parse(c.body)}});
    if (c.detail == nullptr) {
      EXPECT_TRUE(a.ok()) << c.body << " -> " << a.value.dump();
    } else {
      EXPECT_EQ(a.kind, Answer::Kind::api_error) << c.body;
      // code_and_detail keeps only the code and detail keys, so the check ignores reason and
      // message.
      EXPECT_EQ(testing::code_and_detail(a.value), json({{"code", "error"}, {"detail", c.detail}})) << c.body;
    }
  }
}

}  // namespace
}  // namespace tillora
