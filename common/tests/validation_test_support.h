#pragma once
// What the validation tests share: the English texts of the string table, fakes of the engine
// accessors the validators consult, and expected messages described by their text ids, so that
// one table of cases serves every language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/message_list.h"

namespace validation_test {

// Writes text into a record field; a text as long as the field fills it without a terminator.
template <size_t N>
void put(char (&field)[N], const std::string& text) {
  ASSERT_LE(text.size(), N) << text;
  std::fill(field, field + N, '\0');
  std::copy(text.begin(), text.end(), field);
}

// The English texts of the string table, as the system shows them.
const std::map<uint32_t, std::string>& english_texts();

// The engine's answers while a test runs.
extern int g_network_kind;
extern int g_highend_server;

enum class Language { English, Japanese };
void PrintTo(Language language, std::ostream* out);
std::string language_name(const testing::TestParamInfo<Language>& info);
std::vector<Language> all_languages();

// Reads the texts of a language from the string table, for the lifetime of the object.
class LanguageScope {
 public:
  explicit LanguageScope(Language language);
  ~LanguageScope();
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;
};

// One expected message: a format id, the display-name ids for its "%s" and the numbers for
// its "%d".
struct Msg {
  uint32_t format;
  std::vector<uint32_t> names = {};
  std::vector<int> numbers = {};
};
Msg Enter(uint32_t name);                     // "Enter %s."
Msg Digits(uint32_t name, int min, int max);  // "%s must be specified with digit.(%d-%d)"
Msg Fmt(uint32_t format, uint32_t name);      // a format filled with one display name
Msg Plain(uint32_t format);                   // a format shown as it stands

// The sentence of a message in the loaded language, placeholders filled in order.
std::string render(const Msg& message);
std::vector<std::string> render(const std::vector<Msg>& messages);
// The sentences of a list, in order; the list is freed.
std::vector<std::string> take_messages(MessageList* list);

// One row of a validator's table: how the row changes a valid record, and what it expects.
template <typename Rec>
struct Case {
  const char* label;
  std::function<void(Rec&)> change;
  std::vector<Msg> expected;
};

// Fixture of the validator tables: the engine fakes reset and the language of the parameter
// loaded.
class ValidatorTest : public testing::TestWithParam<Language> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs one validation and checks its result and its messages against the expectation.
  template <typename Run>
  void expect_messages(Run run, const std::vector<Msg>& expected) {
    MessageList list = nullptr;
    const int result = run(&list);
    EXPECT_EQ(take_messages(&list), render(expected));
    EXPECT_EQ(result, expected.empty() ? 0 : 1);
  }

  // Runs validate on a copy of base changed by each row.
  template <typename Rec, typename Validate>
  void run_cases(const Rec& base, Validate validate, const std::vector<Case<Rec>>& cases) {
    for (const Case<Rec>& c : cases) {
      SCOPED_TRACE(c.label);
      Rec rec = base;
      c.change(rec);
      expect_messages([&](MessageList* list) { return validate(rec, list); }, c.expected);
    }
  }

 private:
  std::optional<LanguageScope> language_;
};

}  // namespace validation_test
