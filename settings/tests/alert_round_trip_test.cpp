// The alert records, policy tables and PEF/LAN alert destinations through the engine and the
// simulated BMC.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_log.h"
#include "engine/ipmi_request.h"
#include "engine/lan_parameters.h"
#include "engine/machine_info.h"
#include "engine/tests/sim_machine.h"
#include "platform/clock.h"
#include "platform/testing/temp_sysroot.h"
#include "settings/alert_exchange.h"
#include "settings/alert_policy_table.h"
#include "settings/config_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Refers into the shared configuration image rather than copying it, so a value planted here is
// what the getters and setters work on next, and a staged change can be checked before anything is
// stored.
auto& alert() { return settings::config_image().ALERTCONFIG; }

class AlertsOnTheBmc : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogFilePath(log_.c_str());
    become("standard");
  }

  // A fresh machine of the profile with `patch` (JSON members) merged over it, identified.
  void become(const std::string& profile, const std::string& patch = {}) {
    // The old machine is destroyed first; plain assignment would build the second simulator while
    // the first still exists.
    machine_.reset();
    // The counter gives each machine its own profile, standard-alerts1 and then standard-alerts2,
    // so a second become() in one test does not write over the first. An empty patch turns into
    // {}, which changes nothing in the base profile.
    const std::string name = profile + "-alerts" + std::to_string(++machines_);
    engine_testing::writeProfile(profiles_, name, profile, "{" + patch + "}");
    machine_ = std::make_unique<engine_testing::SimMachine>(name, profiles_);
    // What was learned about the previous machine is dropped before the new one is asked, and
    // getDeviceID() has to come before checkTargetMachine(), which takes the device id it found. A
    // failed ASSERT leaves only this helper, but during SetUp() it still keeps the test body from
    // running.
    engine::clearMachineInfo();
    ASSERT_EQ(getDeviceID(), 0);
    ASSERT_EQ(checkTargetMachine(engine::machineInfo().deviceId), 0);
  }

  // Asks the current machine only, so requests sent before the latest become() are not counted.
  std::vector<Bytes> sent(uint8_t netfn, uint8_t cmd) const {
    return machine_->requestsOf(netfn, cmd);
  }
  // Requests of that NetFn and command whose data start with `lead`.
  std::vector<Bytes> sent(uint8_t netfn, uint8_t cmd, const Bytes& lead) const {
    std::vector<Bytes> found;
    for (const Bytes& r : sent(netfn, cmd)) {
      // A recorded request starts with the NetFn byte and the command, so its data begin at offset
      // 2. The size is tested first because std::equal would otherwise read past the end of a
      // short request.
      if (r.size() >= 2 + lead.size() && std::equal(lead.begin(), lead.end(), r.begin() + 2))
        found.push_back(r);
    }
    return found;
  }
  // The next request of that NetFn and command starting with lead fails on every attempt.
  void fail_next(uint8_t netfn, uint8_t cmd, Bytes lead) {
    // One error code is queued for every attempt the engine makes; with fewer, a retry would
    // succeed and the caller would see no failure.
    machine_->sim().script_completion_codes(netfn, cmd, std::move(lead),
                                            Bytes(engine::kIpmiAttempts, 0xCC));
  }
  // Reads the file anew on each call, so the text covers everything logged up to that moment.
  std::string log() const {
    std::ifstream in(log_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Declared before the paths that are built from it, and destroyed after machine_, so the folder
  // outlives the simulator that uses it.
  testing_support::TempSysroot root_;
  platform::clock::TestClock clock_;
  std::string log_ = root_.file("BMC_Access.txt");
  std::string profiles_ = root_.file("profiles");
  std::unique_ptr<engine_testing::SimMachine> machine_;
  int machines_ = 0;
};

struct Tables {
  AlertPolicyEntry table[kAlertPolicyTables][kAlertPolicyRows] = {};
  AlertPolicyFlags blocks[kAlertPolicyTables] = {};
  AlertPolicyFlagsHighend highend[kAlertPolicyTables] = {};
  // The engine takes the tables as one flat run of entries: row r of table t is entry t *
  // kAlertPolicyRows + r.
  AlertPolicyEntry* all() { return &table[0][0]; }
  void build() {
    // The two kinds of machine use different flag blocks, so build() has to run after become() has
    // identified the machine.
    if (is_HighendServer() == 1) {
      init_compPolicyAlertHighend(all(), highend);
    } else {
      init_compPolicyAlert(all(), blocks);
    }
  }
  // In the flags of a row, element 0 is -2 when the BMC lists no policy for it, and element 1 is
  // the setting that the round trip flips.
  int32_t* row(int t, int r) { return table[t][r].flags; }
};

// The page's round: read the records and the policies, change them, apply with one store, and
// read everything back from the BMC.
TEST_F(AlertsOnTheBmc, RecordsAndPoliciesComeBackAsWritten) {
  for (const char* profile : {"standard", "highend"}) {
    SCOPED_TRACE(profile);
    become(profile);
    // Machines without mail alerts skip the mail and SMTP records but still go through the SNMP
    // and policy parts.
    const bool mail = is_MailAlert() == 1;
    const int kSelector = 1;
    const void* mail_selector = &kSelector;

    BmcAltMailRec m{};
    BmcAltSmtpRec s{};
    if (mail) {
      ASSERT_EQ(get_bmcAltMail(&m), 0) << log();
      ASSERT_EQ(get_bmcAltSmtp(&s, 0), 0);
      std::strcpy(m.subject, "rack 7");
      std::strcpy(m.timeout, "120");
      m.toValid[2] = 0;
      std::strcpy(m.to[2], "ops@example.org");
      std::strcpy(s.port, "2525");
      s.auth = 0;
      std::strcpy(s.user, "relay");
      // The quote character checks that the password survives being stored and parsed again
      // unchanged.
      std::strcpy(s.password, "pw\"1");
      ASSERT_EQ(set_bmcAltMail(&m, 0), 0);
      ASSERT_EQ(set_bmcAltSmtp(&s, 0), 0);
    }
    BmcAltSnmpRec n{};
    // The second argument asks for a fresh read from the BMC. After the mail read above the image
    // is already filled and 0 is enough; without mail nothing has been read yet, so 1 is passed.
    ASSERT_EQ(get_bmcAltSnmp(&n, mail ? 0 : 1), 0) << log();
    std::strcpy(n.name, "rack-7");
    std::strcpy(n.community, "c0mm");
    n.acknowledge = 0;
    std::strcpy(n.retry, "5");
    std::strcpy(n.timeout, "20");
    // The valid fields count backwards: 0 puts a receiver in use and 1 switches it off.
    n.dstValid[1] = 0;
    std::strcpy(n.dst[1], "198.51.100.7");
    // The 0 leaves the record in the image, to be stored together with the policies by
    // set_bmcAltSensor() below. The computer name is sent to the BMC during this call all the
    // same, as the alert string checked at the end.
    ASSERT_EQ(set_bmcAltSnmp(&n, 0), 0) << log();

    Tables t;
    t.build();
    uint32_t level = 0;
    ASSERT_EQ(get_bmcAltSensor(t.all(), &level, nullptr, 0, 1), 0);
    // Kept to compare after the round trip, since a write that added or dropped a policy entry
    // would change it.
    const int entries = alert().SnmpPolicyEntryCount;
    ASSERT_GT(entries, 0);
    // Row 0 (temperature threshold) is listed on both machines; row 3 on neither.
    ASSERT_NE(t.row(3, 0)[0], -2);
    EXPECT_EQ(t.row(3, 3)[0], -2);
    // Derived from the value just read, so what is written differs from what the BMC held and a
    // write that got lost cannot pass the check below.
    const int32_t flipped = t.row(3, 0)[1] == 0 ? 1 : 0;
    t.row(3, 0)[1] = flipped;
    // The first 1 is the level, which comes back through &level below; the last 1 stores this
    // change and the records staged before it.
    ASSERT_EQ(set_bmcAltSensor(t.all(), 1, nullptr, 1), 0) << log();

    // Read back from the BMC into a cleared table.
    std::strcpy(alert().SNMP.NAME, "stale");
    Tables back;
    back.build();
    BmcAltSnmpRec n2{};
    ASSERT_EQ(get_bmcAltSnmp(&n2, 1), 0) << log();
    EXPECT_STREQ(n2.name, "rack-7");
    EXPECT_STREQ(n2.community, "c0mm");
    EXPECT_EQ(n2.acknowledge, 0u);
    EXPECT_STREQ(n2.retry, "5");
    EXPECT_STREQ(n2.timeout, "20");
    EXPECT_EQ(n2.dstValid[1], 0u);
    EXPECT_STREQ(n2.dst[1], "198.51.100.7");
    ASSERT_EQ(get_bmcAltSensor(back.all(), &level, nullptr, 0, 1), 0);
    EXPECT_EQ(level, 1u);
    EXPECT_EQ(back.row(3, 0)[1], flipped);
    EXPECT_EQ(back.row(3, 3)[0], -2);  // still not listed
    EXPECT_EQ(alert().SnmpPolicyEntryCount, entries);
    if (mail) {
      BmcAltMailRec m2{};
      BmcAltSmtpRec s2{};
      ASSERT_EQ(get_bmcAltMail(&m2), 0);
      ASSERT_EQ(get_bmcAltSmtp(&s2, 0), 0);
      EXPECT_STREQ(m2.subject, "rack 7");
      EXPECT_STREQ(m2.timeout, "120");
      EXPECT_STREQ(m2.to[2], "ops@example.org");
      EXPECT_STREQ(s2.port, "2525");
      EXPECT_STREQ(s2.user, "relay");
      EXPECT_STREQ(s2.password, "pw\"1");
      ASSERT_EQ(get_bmcAltSensor(back.all(), &level, mail_selector, 0, 1), 0);
    }
    EXPECT_EQ(log().find("c0mm"), std::string::npos);  // the community stays out of the log

    // The computer name went into the test-alert string (string 2, block 1), blank-padded.
    const auto strings = sent(0x04, 0x12, {0x0D, 0x02, 0x01});
    ASSERT_FALSE(strings.empty());
    // The five bytes skipped are NetFn, command, parameter, string number and block number; the
    // text follows them.
    EXPECT_EQ(std::string(strings.back().begin() + 5, strings.back().end()), "rack-7          ");
  }
}

TEST_F(AlertsOnTheBmc, SnmpSetterFailsWhenTheAlertStringIsRefused) {
  BmcAltSnmpRec n{};
  ASSERT_EQ(get_bmcAltSnmp(&n, 1), 0);
  std::strcpy(n.name, "renamed");
  // Refuses just the block that carries the computer name, so the setter fails after it has
  // already changed the image.
  fail_next(0x04, 0x12, {0x0D, 0x02, 0x01});
  EXPECT_EQ(set_bmcAltSnmp(&n, 0), -1);
  EXPECT_NE(log().find("setPEF_AlertStrings error"), std::string::npos);
  EXPECT_STREQ(alert().SNMP.NAME, "renamed");  // the image was changed before
}

TEST_F(AlertsOnTheBmc, NoPilotDestinationsTakeTheAcknowledgeSettings) {
  BmcAltSnmpNoPilotDeviceRec r{};
  ASSERT_EQ(get_bmcAltSnmpNoPilotDevice(&r, 1), 0) << log();
  EXPECT_EQ(r.current.acknowledge, 1u);
  EXPECT_STREQ(r.current.timeout, "3");
  EXPECT_STREQ(r.current.retry, "3");
  EXPECT_EQ(r.saved.acknowledge, 1u);
  EXPECT_STREQ(r.saved.timeout, "3");

  // 0 turns acknowledgement on, and only then do the timeout and retry of the current half reach
  // the BMC.
  r.current.acknowledge = 0;
  std::strcpy(r.current.timeout, "20");
  std::strcpy(r.current.retry, "5");
  ASSERT_EQ(set_bmcAltSnmpNoPilotDevice(&r, 1), 0) << log();
  EXPECT_EQ(sent(0x0C, 0x01, {0x01, 0x12}).size(), 3u);  // every destination
  BmcAltSnmpNoPilotDeviceRec back{};
  ASSERT_EQ(get_bmcAltSnmpNoPilotDevice(&back, 1), 0);
  EXPECT_EQ(back.current.acknowledge, 0u);
  EXPECT_STREQ(back.current.timeout, "20");
  EXPECT_STREQ(back.current.retry, "5");

  // Acknowledgement off: the values as read go back, whatever the page holds.
  back.current.acknowledge = 1;
  std::strcpy(back.current.timeout, "99");
  std::strcpy(back.current.retry, "9");
  // With acknowledge at 1 the setter sends the saved half, which the last read filled with 20 and
  // 5, so the 99 and 9 typed above must not show up in the next read.
  ASSERT_EQ(set_bmcAltSnmpNoPilotDevice(&back, 1), 0);
  ASSERT_EQ(get_bmcAltSnmpNoPilotDevice(&r, 1), 0);
  EXPECT_EQ(r.current.acknowledge, 1u);
  EXPECT_STREQ(r.current.timeout, "20");
  EXPECT_STREQ(r.current.retry, "5");

  // A timeout the record cannot hold fails the read.
  const uint32_t on = 0;
  // Written straight to the LAN parameter, because a record could not carry the three digits there
  // itself.
  ASSERT_EQ(set_LanConfigAlertDestType(&on, "200", "1", 1), 0);
  EXPECT_EQ(get_bmcAltSnmpNoPilotDevice(&r, 1), -1);
}

TEST_F(AlertsOnTheBmc, NoPilotSetterFailuresRestoreTheSetInProgress) {
  BmcAltSnmpNoPilotDeviceRec r{};
  // No read has filled this record, and with acknowledgement off the setter sends the saved
  // values, so they are set by hand.
  std::strcpy(r.saved.timeout, "4");
  std::strcpy(r.saved.retry, "2");
  r.current.acknowledge = 1;

  become("standard", R"("lan": {"1": {"destinations": 0}})");
  EXPECT_EQ(set_bmcAltSnmpNoPilotDevice(&r, 1), -1);
  ASSERT_FALSE(sent(0x0C, 0x01).empty());
  // 0x30 is NetFn 0x0C shifted left by two, followed by command 1, channel 1, parameter 0 (set in
  // progress) and value 0 (set complete). Being the last request, it shows that the mark was taken
  // back after the failure.
  EXPECT_EQ(sent(0x0C, 0x01).back(), (Bytes{0x30, 0x01, 0x01, 0x00, 0x00}));
  EXPECT_TRUE(sent(0x0C, 0x01, {0x01, 0x12}).empty());

  become("standard");
  fail_next(0x0C, 0x01, {0x01, 0x12, 0x02});
  EXPECT_EQ(set_bmcAltSnmpNoPilotDevice(&r, 1), -1);
  EXPECT_EQ(sent(0x0C, 0x01).back(), (Bytes{0x30, 0x01, 0x01, 0x00, 0x00}));

  become("standard");
  // Here the read of the set-in-progress parameter itself fails. Nothing has been marked yet, so
  // there is nothing to restore and no write may appear.
  fail_next(0x0C, 0x02, {0x01, 0x00});
  EXPECT_EQ(set_bmcAltSnmpNoPilotDevice(&r, 1), -1);
  EXPECT_TRUE(sent(0x0C, 0x01).empty());

  fail_next(0x0C, 0x02, {0x01, 0x12});
  EXPECT_EQ(get_bmcAltSnmpNoPilotDevice(&r, 1), -1);
}

TEST_F(AlertsOnTheBmc, ReceiversProgrammedAsPefPoliciesAndLanDestinations) {
  // Receivers 1 and 2 use destinations 13 and 14, more than the three of the standard profile, so
  // the machine is given 15.
  become("standard", R"("lan": {"1": {"destinations": 15}})");
  BmcAltSnmpRec r{};
  r.dstValid[0] = 0;
  std::strcpy(r.dst[0], "192.0.2.10");
  r.dstValid[1] = 1;
  std::strcpy(r.dst[1], "192.0.2.11");
  r.dstValid[2] = 0;
  std::strcpy(r.dst[2], "192.0.2.12");
  // In the policy entry checked next, 0x1D holds channel 1 in its high four bits and destination
  // 13 in its low four, and the 0x08 bit of 0x48 enables the entry. A cleared entry is all zero.
  ASSERT_EQ(set_bmcAltSnmpMc(&r), 0) << log();
  // Policy 14 enabled for channel 1, destination 13; policy 15 cleared.
  EXPECT_EQ(sent(0x04, 0x12, {0x09, 0x0E}).back(),
            (Bytes{0x10, 0x12, 0x09, 0x0E, 0x48, 0x1D, 0x00}));
  EXPECT_EQ(sent(0x04, 0x12, {0x09, 0x0F}).back(),
            (Bytes{0x10, 0x12, 0x09, 0x0F, 0x00, 0x00, 0x00}));
  EXPECT_TRUE(sent(0x0C, 0x01, {0x01, 0x13, 0x0E}).empty());  // receiver 2 is off
  // PEF data start with the parameter, LAN data with the channel. Both steps have to end by
  // setting their own set-in-progress parameter back to 0.
  EXPECT_EQ(sent(0x04, 0x12, {0x00}).back(), (Bytes{0x10, 0x12, 0x00, 0x00}));
  EXPECT_EQ(sent(0x0C, 0x01, {0x01, 0x00}).back(), (Bytes{0x30, 0x01, 0x01, 0x00, 0x00}));

  BmcAltSnmpRec back{};
  ASSERT_EQ(get_bmcAltSnmpMc(&back), 0);
  EXPECT_EQ(back.dstValid[0], 0u);
  EXPECT_EQ(back.dstValid[1], 1u);
  EXPECT_EQ(back.dstValid[2], 0u);
  EXPECT_STREQ(back.dst[0], "192.0.2.10");
  // The address given for the switched-off receiver was never sent, so the BMC still has its empty
  // one.
  EXPECT_STREQ(back.dst[1], "0.0.0.0");
  EXPECT_STREQ(back.dst[2], "192.0.2.12");

  // All off: filters and policies cleared, LAN parameters untouched.
  become("standard", R"("lan": {"1": {"destinations": 15}})");
  BmcAltSnmpRec off{};
  off.dstValid[0] = off.dstValid[1] = off.dstValid[2] = 1;
  ASSERT_EQ(set_bmcAltSnmpMc(&off), 0);
  EXPECT_EQ(sent(0x04, 0x12, {0x06}).size(), 3u);
  EXPECT_EQ(sent(0x04, 0x12, {0x09}).size(), 3u);
  // Not even the set-in-progress mark is written when no receiver needs a destination.
  EXPECT_TRUE(sent(0x0C, 0x01).empty());
}

TEST_F(AlertsOnTheBmc, ReceiverFailuresRestoreTheirMarks) {
  BmcAltSnmpRec r{};
  r.dstValid[0] = 0;
  // The bad address is noticed only once the LAN step has set its mark, so the failure has to
  // clear it again.
  std::strcpy(r.dst[0], "not an address");
  r.dstValid[1] = r.dstValid[2] = 1;
  become("standard", R"("lan": {"1": {"destinations": 15}})");
  EXPECT_EQ(set_bmcAltSnmpMc(&r), -1);
  EXPECT_EQ(sent(0x0C, 0x01).back(), (Bytes{0x30, 0x01, 0x01, 0x00, 0x00}));

  // A PEF write that fails ends the PEF step, restores its mark and leaves the LAN alone.
  become("standard", R"("lan": {"1": {"destinations": 15}})");
  std::strcpy(r.dst[0], "192.0.2.10");
  // Filter 15 refuses its write, so policy 15 is never reached and the LAN step does not start.
  fail_next(0x04, 0x12, {0x06, 0x0F});
  EXPECT_EQ(set_bmcAltSnmpMc(&r), -1);
  EXPECT_EQ(sent(0x04, 0x12).back(), (Bytes{0x10, 0x12, 0x00, 0x00}));
  EXPECT_TRUE(sent(0x04, 0x12, {0x09, 0x0F}).empty());
  EXPECT_TRUE(sent(0x0C, 0x01).empty());

  // Destinations the BMC does not have fail the read.
  become("standard");
  BmcAltSnmpRec back{};
  EXPECT_EQ(get_bmcAltSnmpMc(&back), -1);
}

// On a BMC with parameter rollback the LAN and PEF writes of the alert pages count only when
// committed; a BMC that refuses commit write costs no retries and no failure.
TEST_F(AlertsOnTheBmc, LanAndPefWritesReadBackChangedOnABmcWithRollback) {
  for (const char* rules :
       {R"({"rollback": true})", R"({"rollback": true, "commit_write": false})"}) {
    SCOPED_TRACE(rules);
    become("standard",
           std::string(R"("lan": {"1": {"destinations": 15}}, "set_in_progress": )") + rules);
    BmcAltSnmpNoPilotDeviceRec r{};
    ASSERT_EQ(get_bmcAltSnmpNoPilotDevice(&r, 1), 0);
    r.current.acknowledge = 0;
    std::strcpy(r.current.timeout, "20");
    std::strcpy(r.current.retry, "5");
    ASSERT_EQ(set_bmcAltSnmpNoPilotDevice(&r, 1), 0) << log();
    BmcAltSnmpNoPilotDeviceRec back{};
    ASSERT_EQ(get_bmcAltSnmpNoPilotDevice(&back, 1), 0);
    EXPECT_EQ(back.current.acknowledge, 0u);
    EXPECT_STREQ(back.current.timeout, "20");
    EXPECT_STREQ(back.current.retry, "5");

    BmcAltSnmpRec receivers{};
    receivers.dstValid[0] = 0;
    std::strcpy(receivers.dst[0], "192.0.2.10");
    receivers.dstValid[1] = receivers.dstValid[2] = 1;
    ASSERT_EQ(set_bmcAltSnmpMc(&receivers), 0) << log();
    BmcAltSnmpRec programmed{};
    ASSERT_EQ(get_bmcAltSnmpMc(&programmed), 0);
    EXPECT_EQ(programmed.dstValid[0], 0u);
    EXPECT_STREQ(programmed.dst[0], "192.0.2.10");

    // The value 2 in parameter 0 is commit write. PEF is committed once, by the receivers; LAN
    // twice, once by each setter. The counts are the same when the BMC refuses the commit, which
    // shows that it is not tried again.
    EXPECT_EQ(sent(0x04, 0x12, {0x00, 0x02}).size(), 1u);
    EXPECT_EQ(sent(0x0C, 0x01, {0x01, 0x00, 0x02}).size(), 2u);
    EXPECT_EQ(log().find("retry!!!"), std::string::npos);
  }
}

}  // namespace
