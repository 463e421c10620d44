#include "settings/tests/sim_engine.h"

#include <json-c/json.h>

#include <fstream>
#include <iterator>

#include "engine/bios_parameters.h"
#include "engine/config_block.h"
#include "engine/engine_log.h"
#include "engine/lan_parameters.h"
#include "engine/machine_info.h"
#include "engine/pef_commands.h"
#include "sim/config_documents.h"

namespace settings_test {
namespace {

// The BIOS area check of the BIOS exchange: signature and valid blocks.
int bios_status() { return getBios_Signature() == 0 && getBios_areaValid() == 0 ? 0 : -1; }

}  // namespace

SimEngineTest::SimEngineTest()
    : saved_engine_(settings::engine()), saved_exchange_(settings::exchange_engine()) {
  setLogFilePath(log.c_str());
  settings::engine() = {PutLog,   getBmcBackupData,  setBmcBackupData, getNetworkKind,
                        is_Blade, is_HighendServer,  is_IPv6,          is_Guid,
                        is_DhcpClientId, is_MailAlert};
  settings::exchange_engine() = {
      is_SharedLan,
      is_ConnectionType,
      is_RandomSupport,
      is_StandbyPwSv,
      getDelayTime,
      getPEF_Enable,
      setPEF_Enable,
      bios_status,
      getBios_StandbyPwSv,
      get_LanConfigProgress,
      set_LanConfigProgress,
      get_LanConfigNetworkEnable,
      get_LanConfigNetworkDhcp,
      set_LanConfigNetworkDhcp,
      get_LanConfigNetworkIpAddr,
      get_LanConfigNetworkSubnetAddr,
      get_LanConfigNetworkDefaultGatewayAddr,
      set_LanConfigNetworkIpAddr,
      set_LanConfigNetworkSubnetAddr,
      set_LanConfigNetworkDefaultGatewayAddr,
  };
}

SimEngineTest::~SimEngineTest() {
  settings::engine() = saved_engine_;
  settings::exchange_engine() = saved_exchange_;
  setNetworkKind(2);
}

void SimEngineTest::become(const std::string& profile, int network_kind) {
  machine_.reset();
  engine::clearMachineInfo();
  // The machine's factory documents in the blocks that the pages exchange.
  std::string blocks;
  for (uint8_t kind : {0, 1, 2, 81}) {
    const std::string document = sim::factory_document(profile, kind);
    if (document.empty()) continue;
    json_object* text = json_object_new_string(document.c_str());
    blocks += (blocks.empty() ? "\"" : ", \"") + std::to_string(kind) + "\": " +
              json_object_to_json_string_ext(text, JSON_C_TO_STRING_PLAIN);
    json_object_put(text);
  }
  const std::string name = profile + "-exchange" + std::to_string(++machines_);
  engine_testing::writeProfile(profiles, name, profile, "{\"config_blocks\": {" + blocks + "}}");
  machine_ = std::make_unique<engine_testing::SimMachine>(name, profiles);
  ASSERT_EQ(getDeviceID(), 0);
  ASSERT_EQ(checkTargetMachine(engine::machineInfo().deviceId), 0);
  setNetworkKind(network_kind);
}

std::string SimEngineTest::log_text() const {
  std::ifstream in(log);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace settings_test
