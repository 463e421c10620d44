/*
 * Checks how the BMC network settings move between the page records, the shared configuration
 * image and the BMC. Getters copy from the image into a record, fetching the group first when
 * their second argument is 1. Setters copy a record into the image and send the group when theirs
 * is 1. Full round trips run on the simulated engine, while error codes, link-type choice and odd
 * values use a fake engine or the image alone. The tests share one global image, so the order of
 * fetch, edit, commit and clear decides what each check proves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/config_image.h"
#include "settings/settings_exchange.h"
#include "settings/tests/fake_engine.h"
#include "settings/tests/sim_engine.h"

namespace {

using settings_test::put_text;

using settings_test::SimEngineTest;

// Returns a reference, so a test that writes through it changes the very storage the getters and
// setters work on.
auto& network() { return settings::config_image().NETWORKCONFIG; }

// Compares raw bytes, including padding and whatever follows the terminator in a text field. Two
// records with equal visible values can still differ here unless both started from the same zeroed
// memory, which blank() provides.
template <typename Rec>
bool same(const Rec& a, const Rec& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// memset clears padding and the tails of text fields along with the values, so that same()
// compares only what the getters and the test put there.
template <typename Rec>
Rec blank() {
  Rec rec;
  std::memset(&rec, 0, sizeof rec);
  return rec;
}

// The default initialisers zero each record, so a plain "Records r;" is ready to be filled by
// load() and compared with same().
struct Records {
  BmcNetPropRec prop = blank<BmcNetPropRec>();
  BmcNetIPv6PropRec ipv6 = blank<BmcNetIPv6PropRec>();
  BmcNetTmsetRec time = blank<BmcNetTmsetRec>();
  BmcNetSrvcRec services = blank<BmcNetSrvcRec>();
};

// The program's load: the first getter fetches the group, the others read the image.
int load(Records& r) {
  // Only this call passes 1 and fetches, so it must come first; the later getters would otherwise
  // read a stale image. Each step runs only while result is 0, so the first failing code is
  // returned and the records after it stay blank.
  int result = get_bmcNetProp(&r.prop, 1);
  if (result == 0) result = get_bmcNetIPv6Prop(&r.ipv6, 0);
  if (result == 0) result = get_bmcNetTmset(&r.time, 0);
  if (result == 0) result = get_bmcNetSrvc(&r.services, 0);
  return result;
}

class NetworkExchangeTest : public SimEngineTest {};

// For each machine profile the test loads the four records, checks starting values, edits them,
// stores them with a single commit, wipes the image and loads again. Whatever then matches must
// have travelled to the BMC and back.
TEST_F(NetworkExchangeTest, EveryNetworkSideIsReadChangedWrittenAndReadBackInOneTransferEach) {
  struct Side {
    const char* profile;
    int kind;
    // Null where the profile's address is not checked.
    const char* ip;
    // When false, the very first link type entry must come back empty.
    bool link_types;
    bool full;  // IPv6 and time, which the high-end machine has neither of
  };
  const Side sides[] = {
      {"standard", 2, "192.0.2.10", true, true},
      {"blade", 2, nullptr, true, true},
      {"highend", 2, "192.0.2.30", false, false},
      {"highend", 81, nullptr, false, false},
  };
  for (const Side& side : sides) {
    SCOPED_TRACE(std::string(side.profile) + " kind " + std::to_string(side.kind));
    become(side.profile, side.kind);
    Records r;
    ASSERT_EQ(load(r), 0) << log_text();
    if (side.ip != nullptr) {
      EXPECT_STREQ(r.prop.ip, side.ip);
    }
    EXPECT_STREQ(r.services.http, "80");
    EXPECT_STREQ(r.services.https, "443");
    // The flag is inverted: 0 means the service is on. Further down sshValid is set to 1 to switch
    // SSH off.
    EXPECT_EQ(r.services.httpsValid, 0u);
    if (std::string(side.profile) == "standard") {
      // Index 36 is "UTC" in kTimeZones, an anchor the time zone test also checks.
      EXPECT_EQ(r.time.zone, 36u);
      EXPECT_EQ(r.time.interval, 1u);
      const char* expected[] = {"AUTO", "1GFULL", "100MFULL", "100MHALF", "10MFULL", "10MHALF"};
      for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(r.prop.linkTypes[i].key, expected[i]) << i;
      }
      EXPECT_STREQ(r.prop.linkTypes[1].label, "1Gbps Full Duplex");
      // Six types are offered at indexes 0 to 5, so entry 6 is the first free one and must be
      // empty.
      EXPECT_STREQ(r.prop.linkTypes[6].key, "");
      // Index 2 is "100MFULL" in the expected list; the key is looked up again after the round
      // trip.
      r.prop.linkTypeIndex = 2;
    }
    if (!side.link_types) {
      EXPECT_STREQ(r.prop.linkTypes[0].key, "");
    }

    r.prop.dhcpOff = 1;
    put_text(r.prop.ip, "198.51.100.7");
    put_text(r.prop.mask, "255.255.0.0");
    put_text(r.prop.gw, "198.51.100.1");
    // The embedded quote must be escaped when the group is sent and restored when it is read, or
    // the host name would not come back equal.
    put_text(r.prop.host, "renamed\"host");
    r.prop.ddnsOff = 0;
    r.prop.filterType = 2;
    put_text(r.prop.addrList, "198.51.100.0/24");
    r.ipv6.valid = 0;
    // With 0 here the setter would keep the image's static address, and the address assigned below
    // would be missing from the read-back comparison.
    r.ipv6.staticConfig = 1;
    // Copies just the three digits, with no terminator.
    std::memcpy(r.ipv6.prefix, "128", 3);
    put_text(r.ipv6.staticAddr, "2001:db8::77");
    r.time.valid = 0;
    put_text(r.time.ntp, "198.51.100.123");
    r.time.interval = 2;
    // Index 114 must reach the image as the word "Tokyo", which is checked after the second load.
    r.time.zone = 114;
    r.services.httpValid = 0;
    put_text(r.services.http, "8080");
    r.services.sshValid = 1;
    // The copy is taken before the setters run, so the later comparison is with what the test
    // asked for, even if a setter altered the record it was given.
    const Records written = r;

    // The first three setters pass 0 and may only touch the image, so the request count must not
    // move. The service setter passes 1 and sends the whole group, carrying the other three edits
    // with it.
    const size_t before = requests();
    EXPECT_EQ(set_bmcNetProp(&r.prop, 0), 0);
    EXPECT_EQ(set_bmcNetIPv6Prop(&r.ipv6, 0), 0);
    EXPECT_EQ(set_bmcNetTmset(&r.time, 0), 0);
    EXPECT_EQ(requests(), before) << "a setter without commit reached the BMC";
    ASSERT_EQ(set_bmcNetSrvc(&r.services, 1), 0) << log_text();

    // Without this reset the image would still hold the edits, and a load that fetched nothing
    // could pass.
    settings::config_image().NETWORKCONFIG = {};
    Records back;
    ASSERT_EQ(load(back), 0) << log_text();
    EXPECT_TRUE(same(back.prop, written.prop));
    EXPECT_STREQ(back.prop.host, "renamed\"host");
    if (std::string(side.profile) == "standard") {
      EXPECT_STREQ(back.prop.linkTypes[back.prop.linkTypeIndex].key, "100MFULL");
    }
    // The highend rows skip these checks, since that machine has neither group to bring back.
    if (side.full) {
      EXPECT_TRUE(same(back.ipv6, written.ipv6));
      EXPECT_TRUE(same(back.time, written.time));
      EXPECT_STREQ(network().NETWORK.TIME.NTP.TIMEZONE, "Tokyo");
    }
    EXPECT_TRUE(same(back.services, written.services));
    EXPECT_STREQ(back.services.ssh, "22") << "a disabled service keeps its port";

    // Getters without reload read the image alone.
    const size_t after = requests();
    EXPECT_EQ(get_bmcNetSrvc(&back.services, 0), 0);
    EXPECT_EQ(get_bmcNetTmset(&back.time, 0), 0);
    EXPECT_EQ(requests(), after);
  }
}

// Runs every getter with a fetch that fails, then the setters with a failing store. Both 1 and -1
// must come back unchanged, so callers can tell the engine's codes apart.
TEST(NetworkExchange, TransferFailuresPassThroughNamedByThePageAndLeaveTheRecord) {
  struct Page {
    const char* name;
    int (*call)(int);
  };
  // The lambdas below have to convert to plain function pointers and so cannot capture; static
  // records can be used in them without a capture.
  static BmcNetPropRec prop;
  static BmcNetIPv6PropRec ipv6;
  static BmcNetTmsetRec time;
  static BmcNetSrvcRec services;
  const Page pages[] = {
      {"property", [](int reload) { return get_bmcNetProp(&prop, reload); }},
      {"IPv6", [](int reload) { return get_bmcNetIPv6Prop(&ipv6, reload); }},
      {"sntp", [](int reload) { return get_bmcNetTmset(&time, reload); }},
      {"service", [](int reload) { return get_bmcNetSrvc(&services, reload); }},
  };
  for (int failure : {1, -1}) {
    for (const Page& page : pages) {
      SCOPED_TRACE(page.name);
      // A new engine for each page keeps the log of an earlier page from satisfying this page's
      // search.
      settings_test::FakeEngine engine;
      engine.get_result = failure;
      // Only the service getter is handed this record, so the marker proves something on that
      // page; on the other three it simply stays.
      put_text(services.http, "keep");
      EXPECT_EQ(page.call(1), failure);
      EXPECT_TRUE(engine.logged("get_bmcNetwork(" + std::string(page.name) + ") error"))
          << engine.log_text();
      EXPECT_STREQ(services.http, "keep");
    }
    settings_test::FakeEngine engine;
    engine.set_result = failure;
    EXPECT_EQ(set_bmcNetSrvc(&services, 1), failure);
    EXPECT_EQ(set_bmcNetProp(&prop, 1), failure);
    // Returns 0 although the engine is set to fail, because without commit the engine is not
    // called. The count of 2 below therefore covers just the two committing calls.
    EXPECT_EQ(set_bmcNetSrvc(&services, 0), 0);
    EXPECT_EQ(engine.set_calls, 2);
  }
}

// The image alone, with the link-type capability answered by the test.
class LinkTypeTest : public ::testing::Test {
 protected:
  // The whole call table is copied before two entries are replaced, so TearDown can put it back in
  // one assignment and later tests do not inherit these answers.
  void SetUp() override {
    saved_ = settings::exchange_engine();
    settings::exchange_engine().is_ConnectionType = [] { return 1; };
    settings::exchange_engine().is_SharedLan = [] { return 1; };
  }
  void TearDown() override { settings::exchange_engine() = saved_; }

  // Clears the network group, then fills the supported list from the front. Slots beyond the given
  // words stay empty, which ends the list for the getter. There is no bounds check, so a caller
  // must not pass more words than the image array has entries.
  static void offer(std::vector<const char*> words, const char* current, bool shared = false) {
    network() = {};
    for (size_t i = 0; i < words.size(); ++i) {
      put_text(network().NETWORK.SUPPORTCONFIG.MANAGEMENTLANCONTYPE[i].CONTYPE, words[i]);
    }
    put_text(network().NETWORK.BASIC.CONTYPE, current);
    network().NETWORK.LANTYPE.SHAREDLAN = shared ? 1 : 0;
  }

  settings_test::FakeEngine engine_;
  settings::ExchangeCalls saved_;
};

// The getter sorts the supported words into its own table order and points linkTypeIndex at the
// current type. For {"100MFULL", "AUTO", "1GFULL"} with "100MFULL" current, the record holds AUTO,
// 1GFULL, 100MFULL and index 2.
TEST_F(LinkTypeTest, OfferedTypesFollowTheTableOrderAndTheCurrentTypeIsNeverReplaced) {
  struct Case {
    const char* what;
    std::vector<const char*> supported;
    const char* current;
    bool shared;
    std::vector<const char*> keys;  // the entries offered
    uint32_t index;
    const char* label;  // of the current entry, when there is one
  };
  // A current type missing from the supported list is appended, with the label " " when its word
  // is unknown. With nine entries taken there is no room, so the index becomes 9. On a shared LAN
  // the supported list is ignored and the current type is the single entry.
  const Case cases[] = {
      {"current in the list",
       {"100MFULL", "AUTO", "1GFULL"},
       "100MFULL",
       false,
       {"AUTO", "1GFULL", "100MFULL"},
       2,
       "100Mbps Full Duplex"},
      {"list scanned to its first empty entry",
       {"AUTO", "", "1GFULL"},
       "AUTO",
       false,
       {"AUTO"},
       0,
       "Auto Negotiation"},
      {"current not supported",
       {"AUTO"},
       "10GFULL",
       false,
       {"AUTO", "10GFULL"},
       1,
       "10Gbps Full Duplex"},
      {"current unknown", {"AUTO"}, "2500MFULL", false, {"AUTO", "2500MFULL"}, 1, " "},
      {"empty list", {}, "", false, {}, 0, nullptr},
      {"every slot taken",
       {"AUTO", "10GFULL", "10GHALF", "1GFULL", "1GHALF", "100MFULL", "100MHALF", "10MFULL",
        "10MHALF"},
       "2500MFULL",
       false,
       {"AUTO", "10GFULL", "10GHALF", "1GFULL", "1GHALF", "100MFULL", "100MHALF", "10MFULL",
        "10MHALF"},
       9,
       nullptr},
      {"shared LAN, unknown word", {"AUTO"}, "SHAREDX", true, {"SHAREDX"}, 0, " "},
      {"shared LAN, known word", {"AUTO"}, "1GFULL", true, {"1GFULL"}, 0, "1Gbps Full Duplex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    offer(c.supported, c.current, c.shared);
    BmcNetPropRec rec;
    ASSERT_EQ(get_bmcNetProp(&rec, 0), 0);
    for (size_t i = 0; i < 9; ++i) {
      EXPECT_STREQ(rec.linkTypes[i].key, i < c.keys.size() ? c.keys[i] : "") << i;
    }
    EXPECT_EQ(rec.linkTypeIndex, c.index);
    EXPECT_EQ(rec.sharedLan, c.shared ? 1u : 0u);
    // A null label skips the lookup, which matters for index 9: that lies past the nine entries
    // checked above.
    if (c.label != nullptr) {
      EXPECT_STREQ(rec.linkTypes[rec.linkTypeIndex].label, c.label);
    }
    // Written back untouched, the current type stays; an empty list never picks a type.
    put_text(network().NETWORK.BASIC.CONTYPE, c.current[0] ? c.current : "KEPT");
    // In the empty-list case entry 0 has an empty key; storing it would wipe "KEPT".
    ASSERT_EQ(set_bmcNetProp(&rec, 0), 0);
    EXPECT_STREQ(network().NETWORK.BASIC.CONTYPE, c.current[0] ? c.current : "KEPT");
  }
  // An index far past the table leaves the type alone too.
  offer({"AUTO"}, "AUTO");
  BmcNetPropRec rec;
  ASSERT_EQ(get_bmcNetProp(&rec, 0), 0);
  // Used unchecked, 5000 would read far outside the table, so the setter has to test the index
  // before the lookup.
  rec.linkTypeIndex = 5000;
  ASSERT_EQ(set_bmcNetProp(&rec, 0), 0);
  EXPECT_STREQ(network().NETWORK.BASIC.CONTYPE, "AUTO");
}

// With dhcpOff 0 and filterType 0 the addresses in the record are not in use. The setter must
// switch DHCP on and write "DISABLE", yet leave the 192.0.2.x values in the image rather than
// store the 203.0.113.x ones.
TEST_F(LinkTypeTest, DhcpAndFilterKeepTheImageAddressesTheyDoNotUse) {
  offer({"AUTO"}, "AUTO");
  put_text(network().NETWORK.BASIC.IPADDR, "192.0.2.9");
  put_text(network().NETWORK.ADDRFILTER.ADDRLIST, "192.0.2.0/24");
  BmcNetPropRec rec{};
  rec.dhcpOff = 0;
  put_text(rec.ip, "203.0.113.1");
  rec.filterType = 0;
  put_text(rec.addrList, "203.0.113.0/24");
  // The record's sharedLan is 0 and the image holds 1, so a setter that ignored this flag would be
  // seen to clear it.
  rec.sharedLanUnsupported = 1;
  network().NETWORK.LANTYPE.SHAREDLAN = 1;
  ASSERT_EQ(set_bmcNetProp(&rec, 0), 0);
  EXPECT_EQ(network().NETWORK.BASIC.DHCP, 1);
  EXPECT_STREQ(network().NETWORK.BASIC.IPADDR, "192.0.2.9");
  EXPECT_STREQ(network().NETWORK.ADDRFILTER.TYPE, "DISABLE");
  EXPECT_STREQ(network().NETWORK.ADDRFILTER.ADDRLIST, "192.0.2.0/24");
  EXPECT_EQ(network().NETWORK.LANTYPE.SHAREDLAN, 1) << "left alone where shared LAN is unsupported";
  EXPECT_EQ(engine_.set_calls, 0);
}

// An unknown zone survives a read and a write, but an unknown interval does not. "Mars" reads as
// 134, one past "Tongatapu" at 133, and 134 writes nothing. "YEARLY" reads as 3, which is written
// as "MONTH".
TEST(NetworkTimeAndServices, WordsOutsideTheTablesAndNumbersOutsideTheFields) {
  settings_test::FakeEngine engine;
  auto& ntp = network().NETWORK.TIME.NTP;
  put_text(ntp.TIMEZONE, "Mars");
  put_text(ntp.INTERVAL, "YEARLY");
  BmcNetTmsetRec time;
  ASSERT_EQ(get_bmcNetTmset(&time, 0), 0);
  EXPECT_EQ(time.zone, 134u);
  EXPECT_EQ(time.interval, 3u);
  ASSERT_EQ(set_bmcNetTmset(&time, 0), 0);
  EXPECT_STREQ(ntp.TIMEZONE, "Mars");
  EXPECT_STREQ(ntp.INTERVAL, "MONTH");
  // Fixed points at the start, middle and end of the table: an entry inserted or removed between
  // them would shift the indexes that records carry.
  EXPECT_STREQ(settings::kTimeZones[0], "Midway");
  EXPECT_STREQ(settings::kTimeZones[36], "UTC");
  EXPECT_STREQ(settings::kTimeZones[133], "Tongatapu");
  put_text(ntp.TIMEZONE, "Tongatapu");
  ASSERT_EQ(get_bmcNetTmset(&time, 0), 0);
  EXPECT_EQ(time.zone, 133u);

  // A port that its five characters cannot hold is not cut and shown.
  network().SERVICE.HTTPS.PORT = 123456;
  BmcNetSrvcRec services;
  EXPECT_EQ(get_bmcNetSrvc(&services, 0), -1);
  EXPECT_TRUE(engine.logged("HTTPS port 123456 does not fit")) << engine.log_text();
  // The limit is on length, not on value: 123456 needs six characters and is refused, while -1
  // needs two and is shown as it stands.
  network().SERVICE.HTTPS.PORT = -1;
  EXPECT_EQ(get_bmcNetSrvc(&services, 0), 0);
  EXPECT_STREQ(services.https, "-1");
}

// Record flags run opposite to the image: ADVERTISE 1 gives staticConfig 0, Ipv6DnsAbsent 1 gives
// dnsMode 1, and valid 1 stores VALID 0.
TEST(NetworkIPv6, AnInvalidatedRecordChangesNothingButValidAndAnAbsentDnsStaysAbsent) {
  settings_test::FakeEngine engine;
  auto& net = network();
  net.NETWORK.IPV6.VALID = 1;
  net.NETWORK.IPV6.ADVERTISE = 1;
  put_text(net.NETWORK.IPV6.STATICADDR, "2001:db8::1");
  put_text(net.NETWORK.IPV6.PREFIXLEN, "64");
  net.Ipv6DnsAbsent = 1;
  BmcNetIPv6PropRec rec;
  ASSERT_EQ(get_bmcNetIPv6Prop(&rec, 0), 0);
  EXPECT_EQ(rec.dnsMode, 1u);
  EXPECT_EQ(rec.staticConfig, 0u);
  // auto drops the reference, so this is a snapshot, while net keeps following the image.
  const auto before = net;
  put_text(rec.staticAddr, "2001:db8::99");
  put_text(rec.dns, "2001:db8::53");
  rec.valid = 1;
  ASSERT_EQ(set_bmcNetIPv6Prop(&rec, 0), 0);
  auto expected = before;
  expected.NETWORK.IPV6.VALID = 0;
  // Comparing the whole group shows that neither of the two addresses typed into the record was
  // stored.
  EXPECT_EQ(std::memcmp(&net, &expected, sizeof net), 0);

  // Now the record is valid, yet both addresses are still held back, each for its own reason:
  // staticConfig is 0, and the image marks the DNS server as absent.
  rec.valid = 0;
  ASSERT_EQ(set_bmcNetIPv6Prop(&rec, 0), 0);
  EXPECT_STREQ(net.NETWORK.IPV6.STATICADDR, "2001:db8::1") << "advertised: kept";
  EXPECT_STREQ(net.NETWORK.IPV6.DNSADDR, "") << "the BMC reported no DNS server";
  EXPECT_EQ(net.Ipv6DnsAbsent, 1);
}

}  // namespace
