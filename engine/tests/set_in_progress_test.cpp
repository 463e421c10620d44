// The one set-in-progress bracket of PEF and boot options on a BMC with parameter rollback:
// what is written inside it must be committed before set complete, whether or not the BMC
// supports commit write at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/boot_options.h"
#include "engine/pef_commands.h"
#include "engine/set_in_progress.h"
#include "engine/tests/parameter_fixture.h"

namespace {

using engine_testing::Bytes;
using engine_testing::countOf;
using ::testing::HasSubstr;

class RollbackTest : public engine_testing::ParameterTest {};

// The commit writes (parameter 0, value 2) of a family's Set command.
size_t commitWrites(const std::vector<Bytes>& sets) {
  size_t n = 0;
  for (const Bytes& r : sets) n += r.size() == 4 && r[2] == 0x00 && r[3] == 0x02;
  return n;
}

struct Writer {
  const char* name;
  const char* group;  // the simulator's name of the parameter group
  uint8_t netfn, setCommand;
  std::function<int()> write;
  std::function<bool()> readsBackChanged;
};

const Writer kWriters[] = {
    {"PEF enable", "pef", 0x04, 0x12, [] { return setPEF_Enable(0); },
     [] { return getPEF_Enable() == 1; }},
    {"alert strings", "pef", 0x04, 0x12, [] { return setPEF_AlertStrings("HOST-7"); },
     [] {
       uint8_t block[18] = {};  // string selector, block selector, text
       if (engine::readParameter(engine::pefParameters(), engine::kPefAlertStrings, 2, 1, block,
                                 sizeof block) != 0) {
         return false;
       }
       return std::string(reinterpret_cast<char*>(block + 2), 16) == "HOST-7          ";
     }},
    {"boot device", "boot", 0x00, 0x08, [] { return setBoot_Device(3); },
     [] { return getBoot_Device() == 3; }},
};

TEST_F(RollbackTest, BracketWritesReadBackChangedWithOrWithoutCommitWriteSupport) {
  struct Bmc {
    const char* name;
    const char* patch;
  } bmcs[] = {
      {"rollback", R"("set_in_progress": {"rollback": true})"},
      {"no commit write (0x80)", R"("set_in_progress": {"rollback": true, "commit_write": false})"},
      {"no commit write (0x82)",
       R"("set_in_progress": {"rollback": true, "commit_write": false, "commit_write_code": 130})"},
      {"no commit write (0xCC)",
       R"("set_in_progress": {"commit_write": false, "commit_write_code": 204})"},
      {"no commit write (0xC9)",
       R"("set_in_progress": {"rollback": true, "commit_write": false, "commit_write_code": 201})"},
  };
  for (const Bmc& bmc : bmcs) {
    for (const Writer& w : kWriters) {
      SCOPED_TRACE(std::string(bmc.name) + ": " + w.name);
      become(bmc.patch);
      const std::string logBefore = logText();
      EXPECT_EQ(w.write(), 0);
      const std::vector<Bytes> sets = sent(w.netfn, w.setCommand);
      EXPECT_EQ(commitWrites(sets), 1u) << "one commit write, no retries";
      ASSERT_GE(sets.size(), 2u);
      EXPECT_EQ(sets[sets.size() - 2], (Bytes{sets.back()[0], w.setCommand, 0x00, 0x02}));
      EXPECT_EQ(sets.back(), (Bytes{sets.back()[0], w.setCommand, 0x00, 0x00}));
      EXPECT_TRUE(w.readsBackChanged());
      EXPECT_EQ(countOf(logText().substr(logBefore.size()), "retry!!!"), 0);
    }
  }
}

TEST_F(RollbackTest, ACommitWriteThatFailsOtherwiseFailsTheChangeButStillCloses) {
  become(R"("set_in_progress": {"rollback": true})");
  sim().script_completion_codes(0x04, 0x12, {0x00, 0x02}, Bytes(engine::kIpmiAttempts, 0xC3));
  EXPECT_EQ(setPEF_Enable(0), -1);
  EXPECT_EQ(sent(0x04, 0x12).back(), (Bytes{0x10, 0x12, 0x00, 0x00}));
  EXPECT_THAT(logText(), HasSubstr("Failed to Commit Write"));
  EXPECT_EQ(getPEF_Enable(), 0) << "nothing was committed";
}

// A commit write refused with 0x81 finds the set in progress held by another session: a BMC
// that dropped the bracket's set (here after 5 s without a write, while it answered the commit
// write busy) has rolled its changes back, so the change fails, and the bracket still closes.
TEST_F(RollbackTest, ACommitWriteRefusedAsHeldElsewhereFailsTheChange) {
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    become(R"("set_in_progress": {"rollback": true})");
    sim().claim_set_in_progress(w.group);
    sim().script_completion_codes(w.netfn, w.setCommand, {0x00, 0x02}, Bytes(5, 0xC0));
    const std::string logBefore = logText();
    EXPECT_EQ(w.write(), -1);
    const std::string log = logText().substr(logBefore.size());
    EXPECT_THAT(log, HasSubstr("Failed to Commit Write"));
    EXPECT_THAT(log, HasSubstr("retry!!! CC:[81]"));
    const std::vector<Bytes> sets = sent(w.netfn, w.setCommand);
    EXPECT_EQ(sets.back(), (Bytes{sets.back()[0], w.setCommand, 0x00, 0x00}));
    EXPECT_FALSE(w.readsBackChanged());
  }
}

}  // namespace
