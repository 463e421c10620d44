#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "settings/document_table.h"
#include "settings/json_document.h"
#include "settings/tests/document_edit.h"
#include "settings/tests/fake_engine.h"

// The malformed-document table of a reader: every member that the reader requires, removed and
// set to null in turn, must fail the reading with the message that names it.
namespace settings_test {

struct ReaderUnderTest {
  const settings::DocumentTable& table;
  int (*reader)(const char* text);
  const char* function;        // its name in the log
  const char* missing_format;  // its own missing-key message
  // Parts of the document with missing-key messages of their own: paths below the top key
  // that begin with the first text take the second.
  std::vector<std::pair<const char*, const char*>> sections = {};
};

// The message that the reader logs when the member at `path` of a document holding exactly the
// entries each array requires is removed or null; empty when the reading still succeeds.
inline std::string expected_failure(const ReaderUnderTest& r, const std::string& path,
                                    bool removed) {
  const std::string top = r.table.top_key != nullptr ? r.table.top_key : "";
  if (path == top) return settings::text_printf(r.missing_format, top.c_str());
  const std::string relative = top.empty() ? path : path.substr(top.size() + 1);
  const auto [name, index] = path_key(split_path(relative).back());
  if (index >= 0) {
    const std::string array = relative.substr(0, relative.rfind('['));
    for (const settings::ArrayRule& rule : r.table.arrays) {
      if (array != rule.path) continue;
      if (!removed) return settings::text_printf(rule.entry_format, index);
      if (rule.min_entries == 0) return std::string();
      return settings::text_printf(rule.count_format, static_cast<int>(rule.min_entries - 1),
                                   static_cast<int>(rule.min_entries));
    }
    return "no rule for " + array;
  }
  const char* format = r.missing_format;
  for (const auto& [prefix, section_format] : r.sections) {
    if (relative.starts_with(prefix)) format = section_format;
  }
  return settings::text_printf(format, name.c_str());
}

inline void expect_each_required_member_fails(const ReaderUnderTest& r, const std::string& document,
                                              MachineClass machine) {
  FakeEngine probe;
  probe.machine = machine;
  const settings::MachineVariant variant = settings::current_machine_variant();
  ASSERT_EQ(r.reader(document.c_str()), 0) << probe.log_text();
  for (const std::string& path : required_paths(r.table, variant)) {
    for (const char* replacement : {static_cast<const char*>(nullptr), "null"}) {
      SCOPED_TRACE(path + (replacement ? " null" : " removed"));
      FakeEngine engine;
      engine.machine = machine;
      const std::string expected = expected_failure(r, path, replacement == nullptr);
      EXPECT_EQ(r.reader(edited(document, path, replacement).c_str()), expected.empty() ? 0 : -1);
      if (!expected.empty()) {
        ASSERT_FALSE(engine.log.empty());
        EXPECT_EQ(engine.log.back().function, r.function);
        EXPECT_EQ(engine.log.back().message, expected);
      }
    }
  }
}

// Texts that are no JSON document fail with the reader's parse message.
inline void expect_non_documents_fail(int (*reader)(const char*), const std::string& document,
                                      const std::string& message) {
  const std::string texts[] = {"", document + " trailing", document.substr(0, document.size() / 2),
                               "<html/>"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    FakeEngine engine;
    EXPECT_EQ(reader(text.c_str()), -1);
    ASSERT_EQ(engine.log.size(), 1u);
    EXPECT_EQ(engine.log[0].message, message);
  }
}

}  // namespace settings_test
