/*
 * Binds the settings library to the real engine functions for one test and gives that engine a
 * simulated machine. The constructor saves the two global call tables before it installs the
 * defaults, and the destructor puts them back. In between, become builds a profile with its config
 * blocks, starts the machine and has the engine identify it.
 */
#include "settings/tests/sim_engine.h"

#include <json-c/json.h>

#include <fstream>
#include <iterator>

#include "engine/engine_log.h"
#include "engine/machine_info.h"
#include "sim/config_documents.h"

namespace settings_test {

SimEngineTest::SimEngineTest()
    : saved_engine_(settings::engine()), saved_exchange_(settings::exchange_engine()) {
  setLogFilePath(log.c_str());
  // The library's calls are the engine's; a test before this one may have replaced them.
  settings::engine() = settings::engine_defaults();
  settings::exchange_engine() = settings::exchange_engine_defaults();
}

SimEngineTest::~SimEngineTest() {
  settings::engine() = saved_engine_;
  settings::exchange_engine() = saved_exchange_;
  // Network kind is global too; 2 is also the default that become takes.
  setNetworkKind(2);
}

void SimEngineTest::become(const std::string& profile, int network_kind, const std::string& patch) {
  // The old machine goes first, and its identification with it, so that nothing of it is left when
  // the new one is asked.
  machine_.reset();
  engine::clearMachineInfo();
  // The machine's factory documents in the blocks that the pages exchange.
  std::string blocks;
  for (uint8_t kind : {0, 1, 2, 81}) {
    const std::string document = sim::factory_document(profile, kind);
    // A profile need not have a document for each of these kinds.
    if (document.empty()) continue;
    // The document is itself JSON but is stored as a string value, so json-c does the quoting and
    // escaping.
    json_object* text = json_object_new_string(document.c_str());
    blocks += (blocks.empty() ? "\"" : ", \"") + std::to_string(kind) +
              "\": " + json_object_to_json_string_ext(text, JSON_C_TO_STRING_PLAIN);
    // Released after the text is copied into blocks, because the serialized string belongs to the
    // object.
    json_object_put(text);
  }
  const std::string name = profile + "-exchange" + std::to_string(++machines_);
  engine_testing::writeProfile(
      profiles, name, profile,
      "{\"config_blocks\": {" + blocks + "}" + (patch.empty() ? "" : ", " + patch) + "}");
  machine_ = std::make_unique<engine_testing::SimMachine>(name, profiles);
  ASSERT_EQ(getDeviceID(), 0);
  // Needs the device id that getDeviceID has just filled in. A failed ASSERT leaves become but not
  // the calling test.
  ASSERT_EQ(checkTargetMachine(engine::machineInfo().deviceId), 0);
  setNetworkKind(network_kind);
}

std::string SimEngineTest::log_text() const {
  std::ifstream in(log);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace settings_test
