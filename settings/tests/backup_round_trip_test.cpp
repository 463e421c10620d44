// A full backup to a folder and a restore from it, through the real engine and the simulated
// BMC of every machine variant.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "engine/config_block.h"
#include "engine/machine_info.h"
#include "engine/tests/sim_machine.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/backup_restore.h"
#include "settings/json_document.h"

namespace {

// A block as the BMC holds it, without the current time that the BMC refreshes by itself.
std::string block(uint8_t kind) {
  char* text = nullptr;
  const int rc = getBmcBackupData(kind, &text);
  // A failed read becomes the text "(failed)", which does not parse and is returned as it is. Two
  // failed reads would compare equal, which is why the test also looks for the mark.
  std::string out = rc == 0 && text ? text : "(failed)";
  std::free(text);
  if (json_object* root = settings::parse_document(out.c_str())) {
    json_object* config = nullptr;
    json_object* network = nullptr;
    json_object* time = nullptr;
    // json_object_object_get_ex lends its results without adding a reference, so only root is
    // released below. A document lacking any of the three levels simply skips the removal.
    if (json_object_object_get_ex(root, "NETWORKCONFIG", &config) &&
        json_object_object_get_ex(config, "NETWORK", &network) &&
        json_object_object_get_ex(network, "TIME", &time)) {
      json_object_object_del(time, "CURTIME");
    }
    out = json_object_to_json_string_ext(root, JSON_C_TO_STRING_PLAIN);
    json_object_put(root);
  }
  return out;
}

// Writes a small document with a recognisable value to each group, so that a later read tells
// which of the two states the BMC holds.
void mark_every_group(const char* mark) {
  for (const settings::BackupFile& file : settings::kBackupFileSet) {
    const std::string doc =
        std::string("{ \"") + file.topKey + "\" : { \"MARK\" : \"" + mark + "\" } }";
    setBmcBackupData(file.kind, doc.c_str());
  }
}

// For every profile: mark, remember, back up, mark differently, restore, compare. Without the
// second marking, a restore that did nothing would pass as well.
TEST(BackupRoundTrip, RestoreBringsTheBmcBackToTheBackedUpSettings) {
  for (const char* profile :
       {"standard", "blade", "highend", "manycore", "zvx", "highdensity", "nopilot3"}) {
    SCOPED_TRACE(profile);
    testing_support::TempSysroot root;
    platform::clock::TestClock clock;
    engine_testing::SimMachine machine(profile);
    ASSERT_EQ(getDeviceID(), 0);

    mark_every_group("backed up");
    std::map<int, std::string> backedUp;
    for (const settings::BackupFile& file : settings::kBackupFileSet) {
      // The remembered text is what the BMC returns after the write, not the text that was sent.
      backedUp[file.kind] = block(file.kind);
    }
    BackupTargetBlock request{};
    std::strcpy(request.folder, root.path().c_str());
    std::strcpy(request.iniPath, root.file("last.ini").c_str());
    char failed[512] = "", done[512] = "";
    execute_backup(&request, failed, done);
    EXPECT_STREQ(done,
                 "\nuseraccount.json\nnetwork.json\nalert.json\noperation.json\nbasic.json"
                 "\neco.json\nbattery.json");
    EXPECT_STREQ(failed, "");

    mark_every_group("changed later");
    // A minute passes between backup and restore, so the result must not depend on both happening
    // at the same time.
    clock.advance_ms(60000);
    char invalid[512] = "";
    // The lists are reused, and the outcomes of the backup must not mix with those of the restore.
    done[0] = failed[0] = '\0';
    execute_restore(&request, failed, invalid, done);
    EXPECT_STREQ(failed, "");
    EXPECT_STREQ(invalid, "");
    for (const settings::BackupFile& file : settings::kBackupFileSet) {
      SCOPED_TRACE(file.name);
      EXPECT_EQ(block(file.kind), backedUp[file.kind]);
      EXPECT_NE(block(file.kind).find("backed up"), std::string::npos);
    }
  }
}

}  // namespace
