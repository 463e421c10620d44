/*
 * Runs five settings groups through their fetch and store functions against a fake engine. A fetch
 * reads the block of the group's kind from the engine into the shared config image, and a store
 * writes the image back to that block. The image is global and outlives a FakeEngine, so a test
 * fetches before it relies on the image's contents. The table kGroups lets the same checks run
 * over the groups, and the later tests add round trips through the simulated BMC's documents and a
 * search of the log for secrets.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "settings/allocation.h"
#include "settings/config_image.h"
#include "settings/group_transfer.h"
#include "settings/tests/fake_engine.h"
#include "settings/tests/image_secrets.h"
#include "sim/config_documents.h"

namespace {

using settings_test::FakeEngine;
using settings_test::MachineClass;

auto& image() { return settings::config_image(); }

// One row per group: its block number, its two functions and the exact messages they log when they
// fail.
struct Group {
  const char* name;
  int kind;
  int (*fetch)();
  int (*store)();
  // A printf format whose %d takes the engine's result; the other two messages are compared as
  // they stand.
  const char* fetch_error;
  const char* allocation_error;
  const char* store_error;
};

const Group kGroups[] = {
    {"user account", 1, get_bmcUserAccount, set_bmcUserAccount,
     "getBmcBackupData(user_account) error ret=%d", "set_bmcUserAccount malloc error",
     "setBmcBackupData(user_account) error"},
    {"alert", 3, get_bmcAlert, set_bmcAlert, "getBmcBackupData(alert) error ret=%d",
     "set_bmcAlert malloc error", "setBmcBackupData(alert) error"},
    {"operation", 4, get_bmcOperation, set_bmcOperation, "getBmcBackupData(operation) error ret=%d",
     "set_bmcOperation malloc error", "setBmcBackupData(operation) error"},
    {"extended", 80, get_bmcExtension, set_bmcExtension, "getBmcBackupData(extension) error ret=%d",
     "set_bmcExtension malloc error.", "setBmcBackupData(extension) error."},
    {"power capping", 82, get_bmcPowerCapHighend, set_bmcPowerCapHighend,
     "getBmcBackupData(eco) error ret=%d", "set_bmcPowerCapHighend malloc error.",
     "setBmcBackupData(eco) error."},
};

// Derives the fetch function's name from the allocation message: in "set_bmcAlert malloc error"
// the space is at 12, so eight characters from position 4 give "bmcAlert" and the result is
// "get_bmcAlert". Each allocation_error must therefore begin with "set_", the name and a space.
std::string fetch_function(const Group& g) {
  const std::string store = g.allocation_error;
  return "get_" + store.substr(4, store.find(' ') - 4);
}

// Stands in for the heap's allocate call, to drive a store into its allocation failure.
void* refuse_allocate(size_t) { return nullptr; }

TEST(SettingsGroups, FetchAndStoreUseTheirKindAndPassFailuresOn) {
  for (const Group& g : kGroups) {
    SCOPED_TRACE(g.name);
    // The document's profile and the engine's machine class have to agree; kinds from 80 up are
    // run as the high-end machine.
    const char* machine = g.kind >= 80 ? "highend" : "standard";
    {
      FakeEngine engine;
      engine.machine = g.kind >= 80 ? MachineClass::Highend : MachineClass::Standard;
      engine.blocks[g.kind] = sim::factory_document(machine, static_cast<uint8_t>(g.kind));
      ASSERT_EQ(g.fetch(), 0) << engine.log_text();
      ASSERT_EQ(g.store(), 0);
      // Exactly one read and one write, both of the group's own kind.
      EXPECT_EQ(engine.kinds_read, std::vector<int>{g.kind});
      EXPECT_EQ(engine.kinds_written, std::vector<int>{g.kind});
    }
    // A positive and a negative result must both reach the caller unchanged, not folded into -1.
    for (int failure : {1, -1}) {
      FakeEngine engine;
      engine.get_result = failure;
      engine.set_result = failure;
      EXPECT_EQ(g.fetch(), failure);
      EXPECT_EQ(engine.log.back().function, fetch_function(g));
      char expected[128];
      std::snprintf(expected, sizeof expected, g.fetch_error, failure);
      EXPECT_EQ(engine.log.back().message, expected);
      EXPECT_EQ(g.store(), failure);
      EXPECT_EQ(engine.log.back().message, g.store_error);
    }
    {
      FakeEngine engine;
      // The heap calls are global, so the previous ones are kept and put back before the next
      // block runs.
      const settings::HeapCalls saved = settings::set_heap_calls({refuse_allocate, std::realloc});
      EXPECT_EQ(g.store(), -1);
      settings::set_heap_calls(saved);
      // The store gives up before it calls the engine, so nothing half-built is sent.
      EXPECT_EQ(engine.set_calls, 0);
      EXPECT_EQ(engine.log.back().message, g.allocation_error);
    }
    {
      FakeEngine engine;
      // Well-formed JSON without the group's members is still a failed fetch.
      engine.blocks[g.kind] = "{ }";
      EXPECT_EQ(g.fetch(), -1);
    }
  }
}

// What is written is merged into what the simulated BMC holds, and the next read returns it.
TEST(SettingsGroups, WrittenGroupsComeBackThroughTheSimulatedBmc) {
  // Each case changes the image after a first fetch and checks it after a second, so check sees
  // what came back from the BMC's document.
  struct Case {
    const char* name;
    MachineClass machine;
    const char* profile;
    int group;  // index into kGroups
    std::function<void()> change;
    std::function<void()> check;
  } cases[] = {
      {"user account", MachineClass::Standard, "standard", 0,
       [] {
         // The quotes in the password and the backslash in the group name need escaping in JSON,
         // and the 63-character search base would show a cut. USERID is left alone: the 6 expected
         // below comes from the document.
         auto& u = image().USERACCOUNTCONFIG;
         std::strcpy(u.USERINFO[4].USERNAME, "newuser");
         std::strcpy(u.USERINFO[4].PASSWORD, "pw-new \"quoted\"");
         std::strcpy(u.USERINFO[4].PRIVILEGE, "OPERATOR");
         u.USERINFO[4].VALID = 1;
         std::strcpy(u.LDAP.PROPERTY.SEARCHBASE, std::string(63, 's').c_str());
         std::strcpy(u.ACTIVEDIRECTORY.GROUP[3].GROUPNAME, "Ops\\Team");
       },
       [] {
         const auto& u = image().USERACCOUNTCONFIG;
         EXPECT_STREQ(u.USERINFO[4].USERNAME, "newuser");
         EXPECT_STREQ(u.USERINFO[4].PASSWORD, "pw-new \"quoted\"");
         EXPECT_EQ(u.USERINFO[4].USERID, 6);
         EXPECT_EQ(u.USERINFO[4].VALID, 1);
         EXPECT_EQ(std::string(u.LDAP.PROPERTY.SEARCHBASE), std::string(63, 's'));
         EXPECT_STREQ(u.ACTIVEDIRECTORY.GROUP[3].GROUPNAME, "Ops\\Team");
       }},
      {"alert with mail", MachineClass::Standard, "standard", 1,
       [] {
         auto& a = image().ALERTCONFIG;
         a.SMTP.VALID = 1;
         std::strcpy(a.SMTP.HEADER.TO[1].ADDR, "second@example.org");
         std::strcpy(a.SNMP.COMMUNITY, "private");
         a.SUPPORTCONFIG.SMTPADDRIPV6 = 0;  // the BMC's own
         // Replaces the seventh character of the entry, which gives the "01_01_7" expected below.
         a.SNMP.POLICY.INDIVIDUALENTRY[1][6] = '7';
       },
       [] {
         const auto& a = image().ALERTCONFIG;
         EXPECT_EQ(a.SMTP.VALID, 1);
         EXPECT_STREQ(a.SMTP.HEADER.TO[1].ADDR, "second@example.org");
         EXPECT_STREQ(a.SNMP.COMMUNITY, "private");
         EXPECT_EQ(a.SUPPORTCONFIG.SMTPADDRIPV6, 1);
         EXPECT_STREQ(a.SNMP.POLICY.INDIVIDUALENTRY[1], "01_01_7");
       }},
      {"alert without mail", MachineClass::ManyCore, "manycore", 1,
       [] {
         image().ALERTCONFIG.SNMP.VALID = 1;
         std::strcpy(image().ALERTCONFIG.SNMP.DST[2].ADDR, "203.0.113.9");
       },
       [] {
         EXPECT_EQ(image().ALERTCONFIG.SNMP.VALID, 1);
         EXPECT_STREQ(image().ALERTCONFIG.SNMP.DST[2].ADDR, "203.0.113.9");
       }},
      {"operation", MachineClass::Blade, "blade", 2,
       [] {
         image().OPERATIONCONFIG.REMOTEKVM.PORT = 15900;
         std::strcpy(image().OPERATIONCONFIG.REMOTEKVM.KBTYPE, "JP");
       },
       [] {
         EXPECT_EQ(image().OPERATIONCONFIG.REMOTEKVM.PORT, 15900);
         EXPECT_STREQ(image().OPERATIONCONFIG.REMOTEKVM.KBTYPE, "JP");
         EXPECT_STREQ(image().OPERATIONCONFIG.REMOTEMEDIA.EMULATIONMODE, "USB");
       }},
      {"extended", MachineClass::Highend, "highend", 3,
       [] {
         image().EXTENDEDCONFIG_NEXT.PERIODICDIAGNOSIS = 1;
         image().EXTENDEDCONFIG_NEXT.SPAREPCIECONFIGMODE = 0;
         image().EXTENDEDCONFIG_CURRENT.MASTERCLKSELLECTION = 0;  // never written
       },
       [] {
         EXPECT_EQ(image().EXTENDEDCONFIG_NEXT.PERIODICDIAGNOSIS, 1);
         EXPECT_EQ(image().EXTENDEDCONFIG_NEXT.SPAREPCIECONFIGMODE, 0);
         // Reads 1 although the image held 0 at the store: the change did not reach the BMC's
         // document.
         EXPECT_EQ(image().EXTENDEDCONFIG_CURRENT.MASTERCLKSELLECTION, 1);
         EXPECT_EQ(image().EXTENDEDCONFIG_DEFAULT.DEGRADEDSERVERBOOTPOLICY, 1);
       }},
      {"power capping", MachineClass::Highend, "highend", 4,
       [] {
         image().POWERCAPPING.PROACTIVEMODE = 1;
         image().POWERCAPPING.PAR2POWERCAPVALUE = 480;
         image().POWERCAPPING.CURRENTPOWERVALUE = 1;  // measured by the BMC
       },
       [] {
         EXPECT_EQ(image().POWERCAPPING.PROACTIVEMODE, 1);
         EXPECT_EQ(image().POWERCAPPING.PAR2POWERCAPVALUE, 480);
         EXPECT_EQ(image().POWERCAPPING.CURRENTPOWERVALUE, 412);
         // The second fetch replaced the 1 by the measured 412. Putting the 1 back makes the last
         // store of this case send the same text as the first, which the loop compares.
         image().POWERCAPPING.CURRENTPOWERVALUE = 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Group& g = kGroups[c.group];
    FakeEngine engine;
    engine.machine = c.machine;
    std::string held = sim::factory_document(c.profile, static_cast<uint8_t>(g.kind));
    // The held document is kept apart from the block: the block carries the form a read returns,
    // while held is what written text is merged into.
    engine.blocks[g.kind] = sim::document_for_read(held, 1797465600);
    ASSERT_EQ(g.fetch(), 0) << engine.log_text();
    c.change();
    ASSERT_EQ(g.store(), 0);
    // Copied because the block is overwritten with the next read's document just below.
    const std::string written = engine.blocks[g.kind];
    ASSERT_TRUE(sim::merge_written_document(held, written));

    // The number is 300 higher than at the first read, so the group must come back the same
    // although this argument differs.
    engine.blocks[g.kind] = sim::document_for_read(held, 1797465900);
    ASSERT_EQ(g.fetch(), 0) << engine.log_text();
    c.check();
    // Apart from what the BMC owns, the group comes back as it was written.
    ASSERT_EQ(g.store(), 0);
    EXPECT_EQ(engine.blocks[g.kind], written);
  }
}

TEST(SettingsGroups, NoPasswordOrCommunityReachesTheLog) {
  FakeEngine engine;
  engine.blocks[1] = sim::factory_document("standard", 1);
  engine.blocks[3] = sim::factory_document("standard", 3);
  // Fills the image from whole documents first, so that the secrets are put into otherwise
  // complete groups.
  ASSERT_EQ(get_bmcUserAccount(), 0);
  ASSERT_EQ(get_bmcAlert(), 0);
  const std::vector<std::string> secrets = settings_test::put_image_secrets("Zq");
  auto& u = image().USERACCOUNTCONFIG;
  ASSERT_EQ(set_bmcUserAccount(), 0);
  ASSERT_EQ(set_bmcAlert(), 0);
  // Taken now, before the block of kind 1 is cut short below.
  const std::string sent = engine.blocks[1] + engine.blocks[3];
  // Emptied so that the comparisons at the end prove the fetch brought the values back.
  for (auto& user : u.USERINFO) user.PASSWORD[0] = '\0';
  image().ALERTCONFIG.SNMP.COMMUNITY[0] = '\0';
  ASSERT_EQ(get_bmcUserAccount(), 0);
  ASSERT_EQ(get_bmcAlert(), 0);
  // A reading that fails after the secrets logs no value either.
  const std::string broken = engine.blocks[1].substr(0, engine.blocks[1].size() - 3);
  // Without its last three bytes the document is incomplete, yet most of its text, secrets
  // included, is still there to be read.
  engine.blocks[1] = broken;
  EXPECT_EQ(get_bmcUserAccount(), -1);

  // A search that finds nothing means little in an empty log, so a fair number of messages is
  // required first.
  ASSERT_GT(engine.log.size(), 10u);
  const std::string log = engine.log_text();
  for (const std::string& s : secrets) {
    SCOPED_TRACE(s);
    EXPECT_EQ(log.find(s), std::string::npos);
    // The surrounding quotes make this match a complete JSON string and not a part of a longer
    // one.
    EXPECT_NE(sent.find("\"" + s + "\""), std::string::npos);  // the BMC gets them
  }
  // Relies on the order of the returned list: entry 7 is this user's password and the last entry
  // is the community.
  EXPECT_STREQ(u.USERINFO[7].PASSWORD, secrets[7].c_str());
  EXPECT_STREQ(image().ALERTCONFIG.SNMP.COMMUNITY, secrets.back().c_str());
}

}  // namespace
