// A reply that claims success but stops before the bytes a command reads is a failed read, not
// zeros: each fixed-offset read of the engine against the simulator's short-reply knob.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/battery.h"
#include "engine/bios_parameters.h"
#include "engine/config_block.h"
#include "engine/initialize.h"
#include "engine/ipmi_request.h"
#include "engine/machine_info.h"
#include "engine/maintenance.h"
#include "engine/me_bridge.h"
#include "engine/node_manager.h"
#include "engine/startup_question.h"
#include "engine/tests/power_fixture.h"

namespace {

using engine_testing::PowerTest;
using ::testing::HasSubstr;
using Bytes = std::vector<uint8_t>;

// The start of every Node Manager answer's data.
constexpr uint8_t kManufacturer[] = {0x57, 0x01, 0x00};

struct Row {
  const char* what;
  const char* profile;
  sim::Target target;
  sim::Match match;
  // The reply's length. A bridged request's Get Message reply is as long because the engine's
  // answer (its message from byte 3 of the reply) ends early.
  size_t length;
  // Answers cut: a read that falls back to a second device needs two, and a start-up question
  // is asked again after a cut answer.
  int times;
  std::function<int()> call;
  int expected;
};

int statistics() {
  EcoStatusRec rec;
  return get_NodeManagerStatus(&rec);
}
int policies() {
  NodeManagerPowerRec rec;
  return get_NodeManagerPowerInfo(&rec);
}
int ranges() {
  NodeManagerPowerRec rec{};
  return get_EcoSettingRange(&rec);
}
int batteryText() {
  char text[9];
  const uint8_t item = 0x10;
  return get_BatteryStrInfo(text, &item);
}
int batterySettings() {
  BatteryControllerSettingRec rec;
  return get_BatteryController(&rec);
}
int packStatus() {
  BatteryPackInfoRec rec{};
  return get_BatteryPackStatusInfo(&rec);
}
int messageFlags() {
  uint8_t flags = 0xAA;
  return get_GetMessageFlag(&flags);
}
int blockRead() {
  char* text = nullptr;
  const int result = getBmcBackupData(0, &text);
  std::free(text);
  return result;
}
int fruRead() {
  uint8_t buffer[8];
  return readFruData(buffer, 0, sizeof buffer);
}
int agentAddresses() {
  uint8_t first[4], second[4];
  return getNvram_AgentIp(first, second);
}
int memoryThrottling() {
  check_MemThrInfo();
  return is_MemThr();
}
int commonModule() {
  int active0 = 0, active1 = 0;
  checkBmcModules(&active0, &active1);
  return active0;
}

class ShortReplyTest : public PowerTest {};

TEST_F(ShortReplyTest, AShortSuccessIsAFailedRead) {
  using sim::Target;
  constexpr int kAsks = engine::kStartupAsks;
  const Row rows[] = {
      {"power-restore delay",
       "standard",
       Target::Bmc,
       {0x3E, 0x02, {}},
       4,
       kAsks,
       getPowerRestDelay,
       -1},
      {"the initialisation",
       "standard",
       Target::Bmc,
       {0x3E, 0x02, {}},
       4,
       kAsks,
       initializeBmcConfig,
       -1},
      {"shared LAN", "standard", Target::Bmc, {0x3E, 0x29, {}}, 3, kAsks, getShLan_Support, -1},
      {"SNTP", "standard", Target::Bmc, {0x3E, 0x31, {}}, 3, kAsks, getSntp_Support, -1},
      {"BIOS support",
       "standard",
       Target::Bmc,
       {0x3E, 0x2E, {0x04, 0x00, 0x00, 0x06}},
       10,
       kAsks,
       getBiosSupportInfo,
       -1},
      {"SDR reservation", "standard", Target::Bmc, {0x0A, 0x22, {}}, 4, kAsks, getSdrVersion, -1},
      {"SDR version record",
       "standard",
       Target::Bmc,
       {0x0A, 0x23, {}},
       9,
       kAsks,
       getSdrVersion,
       -1},
      {"system size",
       "highend",
       Target::Bmc,
       {0x36, 0x40, {}},
       3,
       kAsks,
       get_HighendSystemSize,
       -1},
      {"partition", "highend", Target::Bmc, {0x36, 0x44, {}}, 3, kAsks, get_PartitionNumber, -1},
      {"engine health",
       "standard",
       Target::Bmc,
       {0x3E, 0xC7, {}},
       3,
       1,
       check_NodeManagerAccessInfo,
       -1},
      {"power consumption",
       "standard",
       Target::Bmc,
       {0x3E, 0x2E, {0x0D, 0x01, 0x00, 0x0D}},
       12,
       1,
       getPower_ConsumptionInfo,
       -1},
      // A cut answer decides nothing: memory throttling stays as the engine's last whole answer
      // said.
      {"memory throttling", "standard", Target::Me, {0x06, 0x01, {}}, 12, 1, memoryThrottling, 1},
      {"statistics", "standard", Target::Me, {0x2E, 0xC8, {}}, 12, 1, statistics, -1},
      {"policy", "standard", Target::Me, {0x2E, 0xC2, {}}, 12, 1, policies, -1},
      {"capabilities", "standard", Target::Me, {0x2E, 0xC9, {}}, 12, 1, ranges, -1},
      {"safe capping values",
       "standard",
       Target::Me,
       {0x2E, 0xC9, {}},
       12,
       1,
       [] { return check_EcoConfigValue(nullptr); },
       -1},
      {"battery text", "nopilot3", Target::Bmc, {0x3E, 0xAA, {0x00, 0x10}}, 7, 1, batteryText, -1},
      {"battery settings", "nopilot3", Target::Bmc, {0x3E, 0xAC, {}}, 5, 1, batterySettings, -1},
      {"pack status, group form",
       "nopilot3-id20",
       Target::Bmc,
       {0x2E, 0x21, {0x0A, 0x3C, 0x00, 0x47, 0x0A, 0x00, 0x51}},
       8,
       1,
       packStatus,
       -1},
      {"message flags", "standard", Target::Bmc, {0x06, 0x31, {}}, 3, 1, messageFlags, -1},
      {"block preparation", "standard", Target::Bmc, {0x3E, 0x35, {0x01}}, 3, 1, blockRead, -1},
      {"SDR repository info", "standard", Target::Bmc, {0x0A, 0x20, {}}, 5, 1, get_SdrInfo, -1},
      // Asked again at every try, on both devices.
      {"FRU count byte",
       "standard",
       Target::Bmc,
       {0x0A, 0x11, {}},
       3,
       2 * engine::kFruTries,
       fruRead,
       -1},
      {"BIOS area byte", "standard", Target::Bmc, {0x3E, 0x22, {}}, 4, 1, getBios_Signature, -1},
      {"agent addresses", "standard", Target::Bmc, {0x30, 0xEC, {}}, 11, 1, agentAddresses, -1},
      {"common module", "highend", Target::Bmc, {0x3C, 0x17, {}}, 3, 1, commonModule, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    become(row.profile);
    ASSERT_EQ(initializeBmcConfig(), 0);
    std::remove(log.c_str());
    // The engine's answer ends short where its message is whole: the BMC cut none of it.
    const sim::Answer shortAnswer =
        row.target == Target::Me
            ? sim::Answer::reply(Bytes(kManufacturer, kManufacturer + row.length - 10))
            : sim::Answer::cut(row.length);
    sim().script(row.target, row.match,
                 std::vector<sim::Answer>(static_cast<size_t>(row.times), shortAnswer));
    EXPECT_EQ(row.call(), row.expected);
    EXPECT_THAT(logText(), HasSubstr("short response"));
    sim().clear_knobs();
  }
}

// A reply whose count byte says more bytes follow than it carries is cut, however few of them
// its reader needs.
TEST_F(ShortReplyTest, AReplyShorterThanItsOwnCountIsAFailedRead) {
  struct CountRow {
    const char* what;
    sim::Match match;
    std::vector<uint8_t> data;  // after the completion code: the count, then fewer bytes
    std::function<int()> call;
    const char* line;
  };
  const CountRow rows[] = {
      {"BIOS area byte",
       {0x3E, 0x22, {}},
       {0x02, 0x5A},
       getBios_Signature,
       "short response : 5 (6 expected)"},
      {"agent addresses",
       {0x30, 0xEC, {}},
       {0x09, 1, 2, 3, 4, 5, 6, 7, 8},
       agentAddresses,
       "short response : 12 (13 expected)"},
  };
  for (const CountRow& row : rows) {
    SCOPED_TRACE(row.what);
    become("standard");
    ASSERT_EQ(row.call(), 0);
    std::remove(log.c_str());
    sim().script(sim::Target::Bmc, row.match, {sim::Answer::reply(row.data)});
    EXPECT_EQ(row.call(), -1);
    EXPECT_THAT(logText(), HasSubstr(row.line));
  }
}

}  // namespace
