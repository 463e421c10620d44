/*
 * Checks how the network record of a nopilot3 machine is read from and written to its BMC through
 * IPMI LAN parameters, with a simulated BMC on the other end. The simulator keeps a journal of the
 * requests; the fixture reduces it to the LAN writes, which are compared with the order that the
 * setter must keep: mark the set in progress, address source, addresses, commit, mark off.
 * Failures are scripted as completion codes for a chosen parameter. Since the journal accumulates,
 * a test clears it before a call whose sequence it examines.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/ipmi_request.h"
#include "settings/settings_exchange.h"
#include "settings/tests/sim_engine.h"

namespace {

using settings_test::put_text;

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kChannel = 1;
constexpr uint8_t kTransport = 0x0C;
constexpr uint8_t kSetLan = 0x01;

class NoPilotNetworkTest : public settings_test::SimEngineTest {
 protected:
  void SetUp() override { become("nopilot3"); }

  // The LAN parameter writes that reached the BMC: parameter number, then its data.
  std::vector<Bytes> lan_writes() {
    std::vector<Bytes> writes;
    for (const auto& entry : sim().journal()) {
      const Bytes& r = entry.request;
      // The first byte holds the network function in its upper six bits, hence the shift; command,
      // channel and parameter number follow. The bytes 30 01 01 04 01 thus become {4, 1}. The size
      // check keeps the four reads in range.
      if (r.size() >= 4 && (r[0] >> 2) == kTransport && r[1] == kSetLan) {
        writes.emplace_back(r.begin() + 3, r.end());
      }
    }
    return writes;
  }

  // Scripts one refusal for every attempt that the engine makes, so a retry can't turn the failure
  // into a success.
  void fail_write(uint8_t parameter) {
    sim().script_completion_codes(kTransport, kSetLan, {kChannel, parameter},
                                  Bytes(engine::kIpmiAttempts, 0xCC));
  }
};

TEST_F(NoPilotNetworkTest, ReadsTheLanParametersAndWritesStaticAddressesBack) {
  BmcNetPropRec rec;
  // Filled with a nonzero pattern, so a field that the getter neither reads nor clears would show.
  std::memset(&rec, 0x5A, sizeof rec);
  ASSERT_EQ(get_bmcNetPropNoPilotDevice(&rec, kChannel), 0) << log_text();
  EXPECT_STREQ(rec.ip, "192.168.0.101");
  EXPECT_STREQ(rec.mask, "255.255.255.0");
  EXPECT_STREQ(rec.gw, "192.168.0.1");
  EXPECT_EQ(rec.dhcpOff, 1u);
  EXPECT_EQ(rec.networkEnable, 1u);
  EXPECT_STREQ(rec.host, "") << "the rest of the record is cleared";

  put_text(rec.ip, "198.51.100.20");
  put_text(rec.mask, "255.255.0.0");
  put_text(rec.gw, "198.51.100.254");
  sim().clear_journal();
  ASSERT_EQ(set_bmcNetPropNoPilotDevice(&rec, kChannel), 0) << log_text();
  const std::vector<Bytes> expected = {
      {0, 1},  // set in progress
      {4, 1},  // static
      {3, 198, 51, 100, 20},
      {6, 255, 255, 0, 0},
      {12, 198, 51, 100, 254},
      {0, 2},  // committed
      {0, 0},  // the mark taken off again
  };
  EXPECT_EQ(lan_writes(), expected);
  BmcNetPropRec back;
  ASSERT_EQ(get_bmcNetPropNoPilotDevice(&back, kChannel), 0);
  // Compares every byte, also unused fields and those behind the terminators; this works only
  // because the getter clears the record before filling it.
  EXPECT_EQ(std::memcmp(&back, &rec, sizeof rec), 0);

  // DHCP leaves the static addresses as they are.
  rec.dhcpOff = 0;
  // With DHCP on, the addresses aren't even parsed: this text would fail the call in static mode,
  // yet here it returns 0 and only the source, {4, 2}, goes out between the marks.
  put_text(rec.ip, "not an address");
  sim().clear_journal();
  ASSERT_EQ(set_bmcNetPropNoPilotDevice(&rec, kChannel), 0);
  EXPECT_EQ(lan_writes(), (std::vector<Bytes>{{0, 1}, {4, 2}, {0, 2}, {0, 0}}));
  ASSERT_EQ(get_bmcNetPropNoPilotDevice(&back, kChannel), 0);
  EXPECT_EQ(back.dhcpOff, 0u);
  EXPECT_STREQ(back.ip, "198.51.100.20");
}

TEST_F(NoPilotNetworkTest, StaticAddressingNeverGoesOutWithoutItsAddresses) {
  BmcNetPropRec rec{};
  rec.dhcpOff = 0;
  ASSERT_EQ(set_bmcNetPropNoPilotDevice(&rec, kChannel), 0);  // start from DHCP

  // An address that is no dotted IPv4 text: nothing at all is sent.
  rec.dhcpOff = 1;
  put_text(rec.ip, "198.51.100.20");
  // Three parts instead of four. The IP address before it is valid, so the empty journal shows
  // that all addresses are checked before the first write.
  put_text(rec.mask, "255.255.0");
  put_text(rec.gw, "198.51.100.1");
  sim().clear_journal();
  EXPECT_EQ(set_bmcNetPropNoPilotDevice(&rec, kChannel), -1);
  EXPECT_TRUE(sim().journal().empty());

  // A failing address write puts DHCP back and always closes the bracket.
  put_text(rec.mask, "255.255.0.0");
  // Parameter 6 is the mask. When it fails, the source is already static and the IP address is
  // written, so the setter has to go back to DHCP or the BMC would be left static with half its
  // addresses.
  fail_write(6);
  sim().clear_journal();
  EXPECT_EQ(set_bmcNetPropNoPilotDevice(&rec, kChannel), -1);
  const std::vector<Bytes> writes = lan_writes();
  // Retries of the mask make the length vary, so the closing writes are counted from the end; the
  // size check keeps those indexes in range.
  ASSERT_GE(writes.size(), 5u);
  EXPECT_EQ(writes.front(), (Bytes{0, 1}));
  EXPECT_EQ(writes[writes.size() - 3], (Bytes{4, 2}));
  EXPECT_EQ(writes[writes.size() - 2], (Bytes{0, 2}));
  EXPECT_EQ(writes.back(), (Bytes{0, 0}));
  BmcNetPropRec back;
  ASSERT_EQ(get_bmcNetPropNoPilotDevice(&back, kChannel), 0);
  EXPECT_EQ(back.dhcpOff, 0u);
}

TEST_F(NoPilotNetworkTest, FailuresStopAtTheirStepWithTheirCode) {
  // Marking the set in progress fails: nothing else is written.
  BmcNetPropRec rec{};
  rec.dhcpOff = 0;
  fail_write(0);
  sim().clear_journal();
  EXPECT_EQ(set_bmcNetPropNoPilotDevice(&rec, kChannel), -1);
  // Retries may repeat the mark, so the number of writes is left open and only their parameter is
  // checked.
  for (const Bytes& w : lan_writes()) EXPECT_EQ(w[0], 0) << "only the mark was tried";

  // The getter stops at the first parameter it cannot read.
  sim().script_completion_codes(kTransport, 0x02, {kChannel, 3},
                                Bytes(engine::kIpmiAttempts, 0xCC));
  // Not initialized here, so the empty mask also shows that the getter clears the record before
  // its first read.
  BmcNetPropRec back;
  EXPECT_EQ(get_bmcNetPropNoPilotDevice(&back, kChannel), -1);
  EXPECT_STREQ(back.mask, "") << "not read after the failure";
}

TEST_F(NoPilotNetworkTest, WritesReadBackChangedOnABmcWithRollback) {
  for (const char* rules :
       {R"({"rollback": true})", R"({"rollback": true, "commit_write": false})"}) {
    SCOPED_TRACE(rules);
    become("nopilot3", 2, std::string(R"("set_in_progress": )") + rules);
    BmcNetPropRec rec{};
    rec.dhcpOff = 1;
    put_text(rec.ip, "203.0.113.5");
    put_text(rec.mask, "255.255.255.128");
    put_text(rec.gw, "203.0.113.1");
    ASSERT_EQ(set_bmcNetPropNoPilotDevice(&rec, kChannel), 0) << log_text();
    size_t commits = 0;
    // Each comparison adds 0 or 1. Under the second set of rules the BMC refuses the commit write,
    // and the setter must still return 0 after trying it once.
    for (const Bytes& w : lan_writes()) commits += w == Bytes{0, 2};
    EXPECT_EQ(commits, 1u) << "no retries of a commit write the BMC refuses";
    BmcNetPropRec back{};
    ASSERT_EQ(get_bmcNetPropNoPilotDevice(&back, kChannel), 0);
    EXPECT_STREQ(back.ip, "203.0.113.5");
    EXPECT_STREQ(back.mask, "255.255.255.128");
    EXPECT_STREQ(back.gw, "203.0.113.1");
  }
}

}  // namespace
