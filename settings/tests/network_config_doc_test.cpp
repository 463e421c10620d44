/*
 * Checks the reader and the writer of the network settings document, which both work on one global
 * config image. Reader tests parse a factory document, or an edited copy of one, and compare the
 * image and the logged message; writer tests fill the image, write it out and compare the text
 * with one assembled here. A FakeEngine, created ahead of the call under test, supplies the
 * machine class and network kind and collects the log. The image outlives a test, so values left
 * by an earlier test or loop pass are still there until a parse clears them or a fill overwrites
 * them.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/allocation.h"
#include "settings/config_documents.h"
#include "settings/config_image.h"
#include "settings/tests/document_edit.h"
#include "settings/tests/fake_engine.h"
#include "sim/config_documents.h"

namespace {

using settings_test::FakeEngine;
using settings_test::MachineClass;

// Both accessors must return references: a plain auto would copy the block, and what the tests
// store through it would never reach the writer. SERVICE and Ipv6DnsAbsent sit in this outer
// block, next to the NETWORK block that net() returns.
auto& network() { return settings::config_image().NETWORKCONFIG; }
auto& net() { return settings::config_image().NETWORKCONFIG.NETWORK; }

// 0 and the document, or -1 and nothing.
std::pair<int, std::string> write_network() {
  // The writer may grow the text and changes this pointer itself, so the buffer has to come from
  // the heap and be freed through the pointer as it stands after the call.
  char* text = static_cast<char*>(std::malloc(settings::kDocumentTextSize));
  const int result = settings::createJsonDataNetwork(text);
  // After a failed growth the pointer is null, which std::string can't be built from; freeing null
  // does nothing.
  std::string document = text ? text : "";
  std::free(text);
  return {result, document};
}

// Puts a comma after each slot, used or empty, so the text also shows how many slots are empty.
// With nine slots, a list holding just AUTO gives "AUTO" and nine commas.
std::string link_types() {
  std::string list;
  for (const auto& entry : net().SUPPORTCONFIG.MANAGEMENTLANCONTYPE)
    list += std::string(entry.CONTYPE) + ",";
  return list;
}

// The five names and four empty slots that the reader falls back to when the list is missing or
// can't be used. The factory documents of the highend machine end up with the same list.
const char* const kDefaultList = "AUTO,100MFULL,100MHALF,10MFULL,10MHALF,,,,,";

// The name selects the simulator's factory document, while the class and kind are what the fake
// engine reports. They have to describe the same machine, because the keys that the reader
// requires depend on it.
struct Machine {
  const char* name;  // simulator machine class
  MachineClass machine;
  int kind;
};

// Has to run before a parse or current_machine_variant(), as both go by what the engine reports at
// that moment.
void use(FakeEngine& engine, const Machine& m) {
  engine.machine = m.machine;
  engine.network_kind = m.kind;
}

TEST(NetworkConfigReader, FillsTheImageFromEachFactoryDocument) {
  struct Expect {
    Machine machine;
    const char* hostname;
    const char* link_types;
    // On a blade this is 1 even if the document says false; OptionalKeysAndTheBladeDefault checks
    // that.
    int32_t ipv4dhcp;
    int32_t ipv6_valid;
    // The flag is 1 when the IPV6 section came without a DNSADDR, and it makes the writer leave
    // that key out again.
    int32_t dns_absent;
    const char* guid;
    const char* client_id;
    const char* timezone;
  } cases[] = {
      {{"standard", MachineClass::Standard, 2},
       "bmc-standard",
       "AUTO,1GFULL,100MFULL,100MHALF,10MFULL,10MHALF,,,,",
       1,
       1,
       0,
       "",
       "",
       "UTC"},
      {{"blade", MachineClass::Blade, 2}, "bmc-blade", "AUTO,,,,,,,,,", 1, 0, 1, "", "", "Tokyo"},
      {{"highend", MachineClass::Highend, 2},
       "bmc-master",
       kDefaultList,
       0,
       0,
       0,
       "6f1c2a52-8d3e-4b7a-9c10-5e0053000003",
       "bmc-master-client",
       ""},
      {{"highend", MachineClass::Highend, 81},
       "bmc-standby",
       kDefaultList,
       0,
       0,
       0,
       "",
       "bmc-standby-client",
       ""},
  };
  // The order of the rows makes the empty expectations count. The blade row leaves "Tokyo" in the
  // image, so the empty time zone of the next row shows that parsing clears old values; in the
  // same way the GUID of kind 2 must be gone for kind 81.
  for (const Expect& c : cases) {
    SCOPED_TRACE(std::string(c.machine.name) + " kind " + std::to_string(c.machine.kind));
    FakeEngine engine;
    use(engine, c.machine);
    const std::string document =
        sim::factory_document(c.machine.name, static_cast<uint8_t>(c.machine.kind));
    ASSERT_EQ(settings::parseJsonDataNetwork(document.c_str()), 0) << engine.log_text();
    EXPECT_STREQ(net().BASIC.HOSTNAME, c.hostname);
    EXPECT_EQ(link_types(), c.link_types);
    EXPECT_EQ(net().DEFAULTVALUE.IPV4DHCP, c.ipv4dhcp);
    EXPECT_EQ(net().IPV6.VALID, c.ipv6_valid);
    EXPECT_EQ(network().Ipv6DnsAbsent, c.dns_absent);
    EXPECT_STREQ(net().BASIC.GUID, c.guid);
    EXPECT_STREQ(net().BASIC.DHCPCLIENTID, c.client_id);
    EXPECT_STREQ(net().TIME.NTP.TIMEZONE, c.timezone);
    EXPECT_EQ(network().SERVICE.HTTPS.PORT, 443);
    EXPECT_EQ(network().SERVICE.SSH.PORT, 22);
  }
}

TEST(NetworkConfigReader, StandardDocumentValues) {
  FakeEngine engine;
  ASSERT_EQ(settings::parseJsonDataNetwork(sim::factory_document("standard", 2).c_str()), 0);
  EXPECT_EQ(net().LANTYPE.SHAREDLAN, 0);
  EXPECT_EQ(net().BASIC.DHCP, 1);
  EXPECT_STREQ(net().BASIC.IPADDR, "192.0.2.10");
  EXPECT_STREQ(net().BASIC.SUBNETMASK, "255.255.255.0");
  EXPECT_STREQ(net().BASIC.GATEWAYADDR, "192.0.2.1");
  EXPECT_STREQ(net().BASIC.DNSADDR, "192.0.2.53");
  EXPECT_STREQ(net().BASIC.DOMAINNAME, "example.com");
  EXPECT_EQ(net().BASIC.DDNS, 0);
  EXPECT_STREQ(net().BASIC.MACADDR, "00:00:5E:00:53:01");
  EXPECT_STREQ(net().BASIC.CONTYPE, "AUTO");
  EXPECT_EQ(net().IPV6.ADVERTISE, 1);
  // Fits the MAC address above by the EUI-64 rule: 00:00:5E:00:53:01 has one bit of its first byte
  // flipped, giving 02, and ff:fe put in the middle, which makes 200:5eff:fe00:5301. The two are
  // compared as separate texts, so a changed factory MAC means changing both.
  EXPECT_STREQ(net().IPV6.LINKLOCALADDR, "fe80::200:5eff:fe00:5301");
  EXPECT_STREQ(net().IPV6.GLOBALADDR, "2001:db8::10");
  EXPECT_STREQ(net().IPV6.STATICADDR, "2001:db8::10");
  EXPECT_STREQ(net().IPV6.PREFIXLEN, "64");
  EXPECT_STREQ(net().IPV6.GATEWAYADDR, "2001:db8::1");
  EXPECT_STREQ(net().IPV6.DNSADDR, "2001:db8::53");
  EXPECT_STREQ(net().ADDRFILTER.TYPE, "DISABLE");
  EXPECT_STREQ(net().ADDRFILTER.ADDRLIST, "");
  EXPECT_EQ(net().TIME.CURTIME, 0);
  EXPECT_EQ(net().TIME.NTP.VALID, 0);
  EXPECT_STREQ(net().TIME.NTP.INTERVAL, "DAY");
  EXPECT_EQ(network().SERVICE.HTTP.VALID, 1);
  EXPECT_EQ(network().SERVICE.HTTP.PORT, 80);
  EXPECT_EQ(network().SERVICE.HTTPS.VALID, 1);
  EXPECT_EQ(network().SERVICE.SSH.VALID, 1);
}

// Distinct values in every written field.
void fill_network_values() {
  // These values are repeated as literals in expected_network() and must change together with
  // them. SUPPORTCONFIG, DEFAULTVALUE and CURTIME are left alone because the writer doesn't write
  // them. Ipv6DnsAbsent isn't touched either, so a test that depends on the IPv6 DNSADDR has to
  // set it.
  auto& n = net();
  n.LANTYPE.SHAREDLAN = 1;
  n.BASIC.DHCP = 0;
  std::strcpy(n.BASIC.IPADDR, "198.51.100.7");
  std::strcpy(n.BASIC.SUBNETMASK, "255.255.254.0");
  std::strcpy(n.BASIC.GATEWAYADDR, "198.51.100.1");
  std::strcpy(n.BASIC.DNSADDR, "198.51.100.53");
  std::strcpy(n.BASIC.HOSTNAME, "host-7");
  std::strcpy(n.BASIC.DOMAINNAME, "example.net");
  n.BASIC.DDNS = 1;
  std::strcpy(n.BASIC.MACADDR, "00:00:5E:00:53:07");
  std::strcpy(n.BASIC.CONTYPE, "100MFULL");
  std::strcpy(n.BASIC.GUID, "guid-7");
  std::strcpy(n.BASIC.DHCPCLIENTID, "client-7");
  n.IPV6.VALID = 1;
  n.IPV6.ADVERTISE = 2;  // only 1 is written as true
  std::strcpy(n.IPV6.STATICADDR, "2001:db8::7");
  std::strcpy(n.IPV6.PREFIXLEN, "128");
  std::strcpy(n.IPV6.GATEWAYADDR, "2001:db8::1");
  std::strcpy(n.IPV6.LINKLOCALADDR, "fe80::7");
  std::strcpy(n.IPV6.GLOBALADDR, "2001:db8::77");
  std::strcpy(n.IPV6.DNSADDR, "2001:db8::53");
  std::strcpy(n.ADDRFILTER.TYPE, "DENY");
  std::strcpy(n.ADDRFILTER.ADDRLIST, "203.0.113.0/24");
  n.TIME.NTP.VALID = 1;
  std::strcpy(n.TIME.NTP.NTPADDR, "ntp.example.net");
  std::strcpy(n.TIME.NTP.TIMEZONE, "Tokyo");
  std::strcpy(n.TIME.NTP.INTERVAL, "WEEK");
  // Each pair is VALID, then PORT. HTTP is off but still has a port, since the writer prints the
  // port of a disabled service too.
  network().SERVICE.HTTP = {0, 8080};
  network().SERVICE.HTTPS = {1, 8443};
  network().SERVICE.SSH = {1, 2222};
}

// Declared apart from its definition because GCC doesn't accept an attribute after the parameter
// list of a definition. The attribute has the compiler check the arguments against the format, as
// it does for printf.
std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
  // vsnprintf would cut a longer result at 2047 characters without a sign; the chunks printed
  // below stay far under that.
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// The document the chunk texts give for fill_network_values().
std::string expected_network(bool guid, bool client_id, bool ipv6, bool dns, bool highend) {
  // The result is compared byte for byte, so irregular spacing, such as the two spaces before
  // "STATICADDR", is part of the expectation and must not be tidied.
  std::string doc =
      printed(R"({ "NETWORKCONFIG" : { "NETWORK" : { "LANTYPE" : { "SHAREDLAN" : %s } , )", "true");
  doc += printed(
      R"("BASIC" : { "DHCP" : %s , "IPADDR" : "%s" , "SUBNETMASK" : "%s" , "GATEWAYADDR" : "%s" , "DNSADDR" : "%s" , "HOSTNAME" : "%s" , "DOMAINNAME" : "%s" , "DDNS" : %s , "MACADDR" : "%s" , "CONTYPE" : "%s")",
      "false", "198.51.100.7", "255.255.254.0", "198.51.100.1", "198.51.100.53", "host-7",
      "example.net", "true", "00:00:5E:00:53:07", "100MFULL");
  // An optional member brings its own leading comma, so BASIC stays valid JSON with both, one or
  // none of them.
  if (guid) doc += printed(R"( , "GUID" : "%s")", "guid-7");
  if (client_id) doc += printed(R"( , "DHCPCLIENTID" : "%s")", "client-7");
  doc += " } , ";
  if (ipv6) {
    doc += printed(
        R"("IPV6" : { "VALID" : %s , "ADVERTISE" : %s ,  "STATICADDR" : "%s" , "PREFIXLEN" : "%s" ,  "GATEWAYADDR" : "%s" , "LINKLOCALADDR" : "%s" ,  "GLOBALADDR" : "%s")",
        "true", "false", "2001:db8::7", "128", "2001:db8::1", "fe80::7", "2001:db8::77");
    // Lies inside the IPV6 section, so dns has no effect when ipv6 is false.
    if (dns) doc += printed(R"( , "DNSADDR" : "%s")", "2001:db8::53");
    doc += " } , ";
  }
  doc += printed(R"("ADDRFILTER" : { "TYPE" : "%s" , "ADDRLIST" : "%s")", "DENY", "203.0.113.0/24");
  // Both branches have to leave NETWORK closed and NETWORKCONFIG open for SERVICE. Without
  // highend, the first brace closes ADDRFILTER and the three after INTERVAL close NTP, TIME and
  // NETWORK. With it there is no TIME, so one brace closes ADDRFILTER and the next closes NETWORK.
  if (!highend) {
    doc += " } , ";
    doc += printed(
        R"("TIME" : { "NTP" : { "VALID" : %s , "NTPADDR" : "%s" , "TIMEZONE" : "%s" , "INTERVAL" : "%s" } } } , )",
        "true", "ntp.example.net", "Tokyo", "WEEK");
  } else {
    doc += " } ";
    doc += " } , ";
  }
  doc += printed(
      R"("SERVICE" : { "HTTP" : { "VALID" : %s , "PORT" : %d }  , "HTTPS" : { "VALID" : %s , "PORT" : %d } , "SSH" : { "VALID" : %s , "PORT" : %d } } } })",
      "false", 8080, "true", 8443, "true", 2222);
  return doc;
}

TEST(NetworkConfigWriter, WritesTheChunkTextsOfEachMachine) {
  struct Case {
    const char* name;
    MachineClass machine;
    int kind;
    int32_t dns_absent;
    // The parts expected in the text. GUID appears on a highend machine of kind 2 only,
    // DHCPCLIENTID on both highend kinds, and IPV6 on the other machines. As a highend document
    // has no IPV6 section, its last row gives the same text whether the DNS flag is 0 or 1.
    bool guid, client_id, ipv6, dns, highend;
  } cases[] = {
      {"standard", MachineClass::Standard, 2, 0, false, false, true, true, false},
      {"standard without IPv6 DNS", MachineClass::Standard, 2, 1, false, false, true, false, false},
      {"blade", MachineClass::Blade, 2, 0, false, false, true, true, false},
      {"many-core", MachineClass::ManyCore, 2, 0, false, false, true, true, false},
      {"highend master", MachineClass::Highend, 2, 0, true, true, false, false, true},
      {"highend standby", MachineClass::Highend, 81, 0, false, true, false, false, true},
      {"highend, DNS flag ignored", MachineClass::Highend, 81, 1, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngine engine;
    engine.machine = c.machine;
    engine.network_kind = c.kind;
    fill_network_values();
    network().Ipv6DnsAbsent = c.dns_absent;
    const auto [result, document] = write_network();
    ASSERT_EQ(result, 0);
    EXPECT_EQ(document, expected_network(c.guid, c.client_id, c.ipv6, c.dns, c.highend));
    // Equality alone would also pass if the text assembled here were malformed in the same way, so
    // the document is parsed as well.
    EXPECT_TRUE(settings_test::is_json(document)) << document;
    for (const auto& line : engine.log) EXPECT_EQ(line.function, "createJsonDataNetwork");
  }
}

// A highend document is the one that reads back unedited, because it has no TIME section and so
// lacks no CURTIME. The reader clears the image first, which means that the values checked at the
// end came through the document and aren't left over from fill_network_values().
TEST(NetworkConfigWriter, WhatAHighendMachineWritesItReadsBack) {
  FakeEngine engine;
  engine.machine = MachineClass::Highend;
  fill_network_values();
  const auto [result, document] = write_network();
  ASSERT_EQ(result, 0);
  ASSERT_EQ(settings::parseJsonDataNetwork(document.c_str()), 0) << engine.log_text();
  EXPECT_STREQ(net().BASIC.GUID, "guid-7");
  EXPECT_STREQ(net().BASIC.HOSTNAME, "host-7");
  EXPECT_EQ(network().SERVICE.SSH.PORT, 2222);
}

// On a machine with a TIME section the reader requires CURTIME, but the writer leaves it out.
// Written text is therefore no valid input there until the key is added, as the next test does.
TEST(NetworkConfigWriter, CurrentTimeIsReadButNeverWritten) {
  FakeEngine engine;
  fill_network_values();
  const auto [result, document] = write_network();
  ASSERT_EQ(result, 0);
  EXPECT_EQ(document.find("CURTIME"), std::string::npos);
  EXPECT_EQ(settings::parseJsonDataNetwork(document.c_str()), -1);
  EXPECT_TRUE(engine.logged("Network object_get error(CURTIME)."));
}

TEST(NetworkConfigWriter, TextsAreEscapedAndNeverCut) {
  FakeEngine engine;
  fill_network_values();
  std::strcpy(net().BASIC.HOSTNAME, "say \"hi\"\\");
  // memset writes no terminator: the text ends after 255 characters only because the byte behind
  // them is already zero.
  std::memset(net().BASIC.DOMAINNAME, '\n', 255);       // 510 characters once escaped
  std::memset(net().ADDRFILTER.ADDRLIST, '\x02', 255);  // 1530 characters once escaped
  const auto [result, document] = write_network();
  ASSERT_EQ(result, 0);
  ASSERT_TRUE(settings_test::is_json(document)) << document;
  // The nine characters in the image become twelve in the document, since both quotes and the
  // backslash get a backslash in front.
  EXPECT_NE(document.find(R"("HOSTNAME" : "say \"hi\"\\")"), std::string::npos);
  // CURTIME has to be put in before the reader accepts the document. Reading it back then proves
  // that the escapes stand for exactly the characters stored, with none lost at the end of the
  // long texts.
  ASSERT_EQ(settings::parseJsonDataNetwork(
                settings_test::edited(document, "NETWORKCONFIG.NETWORK.TIME.CURTIME", "1").c_str()),
            0);
  EXPECT_STREQ(net().BASIC.HOSTNAME, "say \"hi\"\\");
  EXPECT_EQ(std::string(net().BASIC.DOMAINNAME), std::string(255, '\n'));
  EXPECT_EQ(std::string(net().ADDRFILTER.ADDRLIST), std::string(255, '\x02'));
}

// Stands in for a realloc that finds no memory. As with the real one, the old block stays
// allocated after the failure, so whoever asked for the growth still has to release it.
void* refuse(void*, size_t) { return nullptr; }

TEST(NetworkConfigWriter, FailedGrowthReleasesTheText) {
  FakeEngine engine;
  fill_network_values();
  std::memset(net().BASIC.HOSTNAME, '\x03', 255);  // the document outgrows 2048 characters
  char* text = static_cast<char*>(std::malloc(settings::kDocumentTextSize));
  // Only the growing call is replaced; malloc stays real. The calls are shared by the whole
  // process, so they must be put back or later tests couldn't grow a text. The check in between is
  // an EXPECT, which goes on after a failure, where an ASSERT would return before the restore.
  const settings::HeapCalls saved = settings::set_heap_calls({std::malloc, refuse});
  EXPECT_EQ(settings::createJsonDataNetwork(text), -1);
  settings::set_heap_calls(saved);
  // The writer sets the caller's pointer to null once it has given up the buffer, which is why the
  // test doesn't free it.
  EXPECT_EQ(text, nullptr);
  EXPECT_TRUE(engine.logged("extend_buf relloc error"));
}

TEST(NetworkConfigReader, SupportedLinkTypes) {
  const std::string factory = sim::factory_document("standard", 2);
  const std::string list_path = "NETWORKCONFIG.NETWORK.SUPPORTCONFIG.MANAGEMENTLANCONTYPE";
  std::string ten = "[";
  // Ten entries are one more than the nine slots, the smallest count that must be refused.
  for (int i = 0; i < 10; ++i) ten += std::string(i ? "," : "") + R"({"CONTYPE":"AUTO"})";
  ten += "]";
  struct Case {
    const char* name;
    std::string document;
    const char* list;
    const char* logged;
  } cases[] = {
      {"three entries",
       settings_test::edited(factory, list_path,
                             R"([{"CONTYPE":"1GFULL"},{"CONTYPE":"AUTO"},{"CONTYPE":"10MHALF"}])"),
       "1GFULL,AUTO,10MHALF,,,,,,,", nullptr},
      {"ten entries", settings_test::edited(factory, list_path, ten.c_str()), kDefaultList,
       "Number of Connect Type(10) is more than 9."},
      {"no list", settings_test::edited(factory, list_path, nullptr), kDefaultList, nullptr},
      {"no SUPPORTCONFIG",
       settings_test::edited(factory, "NETWORKCONFIG.NETWORK.SUPPORTCONFIG", nullptr), kDefaultList,
       nullptr},
      {"null list", settings_test::edited(factory, list_path, "null"), kDefaultList, nullptr},
      {"null entry", settings_test::edited(factory, list_path, R"([{"CONTYPE":"AUTO"},null])"),
       kDefaultList, "Failed to json_object_array_get_idx(CONTYPE)[cnt=2, i=1]."},
      {"entry without CONTYPE",
       settings_test::edited(factory, list_path, R"([{"CONTYPE":"AUTO"},{"TYPE":"X"}])"),
       kDefaultList, nullptr},
      {"entry that is a text", settings_test::edited(factory, list_path, R"(["AUTO"])"),
       kDefaultList, nullptr},
      {"object instead of the array",
       settings_test::edited(factory, list_path, R"({"CONTYPE":"AUTO"})"), ",,,,,,,,,", nullptr},
      {"empty array", settings_test::edited(factory, list_path, "[]"), ",,,,,,,,,", nullptr},
  };
  // No row makes the whole reading fail. A usable array fills the slots from the front and leaves
  // the rest empty. One bad entry discards the whole list in favor of the default, even after a
  // good one: in "null entry" the AUTO at index 0 doesn't survive alone. An empty array, or an
  // object in its place, gives nine empty slots and not the default.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEngine engine;
    ASSERT_EQ(settings::parseJsonDataNetwork(c.document.c_str()), 0) << engine.log_text();
    EXPECT_EQ(link_types(), c.list);
    // A null here means that the row makes no claim about the log, not that the log must be empty.
    if (c.logged) {
      EXPECT_TRUE(engine.logged(c.logged)) << engine.log_text();
    }
    // The rest of the document is still read after a fallback.
    EXPECT_STREQ(net().BASIC.HOSTNAME, "bmc-standard");
  }
}

TEST(NetworkConfigReader, OptionalKeysAndTheBladeDefault) {
  const std::string factory = sim::factory_document("standard", 2);
  {
    FakeEngine engine;
    const std::string document =
        settings_test::edited(factory, "NETWORKCONFIG.NETWORK.IPV6.DNSADDR", nullptr);
    ASSERT_EQ(settings::parseJsonDataNetwork(document.c_str()), 0);
    EXPECT_EQ(network().Ipv6DnsAbsent, 1);
    EXPECT_STREQ(net().IPV6.DNSADDR, "");
    const std::string written = write_network().second;
    // BASIC has a DNSADDR of its own holding an IPv4 address, so the search includes the start of
    // the IPv6 value; looking for the key alone would always find the one in BASIC.
    EXPECT_EQ(written.find("DNSADDR\" : \"2001"), std::string::npos);
    // The next document that has it clears the flag again.
    ASSERT_EQ(settings::parseJsonDataNetwork(factory.c_str()), 0);
    EXPECT_EQ(network().Ipv6DnsAbsent, 0);
  }
  {
    FakeEngine engine;
    ASSERT_EQ(
        settings::parseJsonDataNetwork(
            settings_test::edited(factory, "NETWORKCONFIG.NETWORK.DEFAULTVALUE", nullptr).c_str()),
        0);
    // The section is optional and its absence reads as 0, although the factory document gives 1.
    EXPECT_EQ(net().DEFAULTVALUE.IPV4DHCP, 0);
  }
  {
    FakeEngine engine;
    engine.machine = MachineClass::Blade;
    ASSERT_EQ(
        settings::parseJsonDataNetwork(
            settings_test::edited(factory, "NETWORKCONFIG.NETWORK.DEFAULTVALUE.IPV4DHCP", "false")
                .c_str()),
        0);
    EXPECT_EQ(net().DEFAULTVALUE.IPV4DHCP, 1);
  }
}

TEST(NetworkConfigReader, EveryRequiredKeyMissingOrNullFailsNamingIt) {
  const Machine machines[] = {{"standard", MachineClass::Standard, 2},
                              {"blade", MachineClass::Blade, 2},
                              {"highend", MachineClass::Highend, 2},
                              {"highend", MachineClass::Highend, 81}};
  for (const Machine& m : machines) {
    const std::string factory = sim::factory_document(m.name, static_cast<uint8_t>(m.kind));
    // Serves only to work out the variant. Each reading below gets a new engine, so its log holds
    // nothing from the reading before.
    FakeEngine probe;
    use(probe, m);
    const settings::MachineVariant variant = settings::current_machine_variant();
    for (const std::string& path :
         settings_test::required_paths(settings::network_config_table(), variant)) {
      // A null pointer removes the member and "null" sets it to JSON null; the reader must treat
      // both alike. The cast is needed because the braced list would otherwise mix two types and
      // the loop couldn't deduce one.
      for (const char* replacement : {static_cast<const char*>(nullptr), "null"}) {
        SCOPED_TRACE(std::string(m.name) + " kind " + std::to_string(m.kind) + ": " + path +
                     (replacement ? " null" : " removed"));
        FakeEngine engine;
        use(engine, m);
        EXPECT_EQ(settings::parseJsonDataNetwork(
                      settings_test::edited(factory, path, replacement).c_str()),
                  -1);
        // Has to stop the test here, since back() on an empty log is undefined. The message names
        // just the last key of the path, so NETWORKCONFIG.NETWORK.BASIC.DHCP is reported as DHCP.
        ASSERT_FALSE(engine.log.empty());
        EXPECT_EQ(engine.log.back().function, "parseJsonDataNetwork");
        EXPECT_EQ(engine.log.back().message,
                  "Network object_get error(" + settings_test::last_key(path) + ").");
      }
    }
  }
}

TEST(NetworkConfigReader, WrongKindsOfValuesNeverCrash) {
  const std::string factory = sim::factory_document("standard", 2);
  struct Case {
    const char* path;
    const char* json;
    int result;
    const char* message;  // the last log line, when the reading fails
  } cases[] = {
      {"NETWORKCONFIG", "[1,2]", -1, "Network object_get error(NETWORK)."},
      {"NETWORKCONFIG.NETWORK", "\"text\"", -1, "Network object_get error(LANTYPE)."},
      {"NETWORKCONFIG.NETWORK.BASIC", "[{\"DHCP\":true}]", -1, "Network object_get error(DHCP)."},
      {"NETWORKCONFIG.NETWORK.IPV6", "7", -1, "Network object_get error(VALID)."},
      {"NETWORKCONFIG.SERVICE", "[]", -1, "Network object_get error(HTTP)."},
      {"NETWORKCONFIG.NETWORK.BASIC.HOSTNAME", "{\"a\":[1,2]}", 0, nullptr},
      {"NETWORKCONFIG.NETWORK.BASIC.DHCP", "[true]", 0, nullptr},
      {"NETWORKCONFIG.SERVICE.HTTP.PORT", "\"8080\"", 0, nullptr},
      {"NETWORKCONFIG.NETWORK.TIME.CURTIME", "1e300", 0, nullptr},
  };
  // The rows show two rules. A section of the wrong kind counts as having no members, so the
  // reading fails at the first key looked up in it: a text in place of NETWORK is reported as a
  // missing LANTYPE. A single value of the wrong kind is converted, and the reading succeeds.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " = " + c.json);
    FakeEngine engine;
    EXPECT_EQ(
        settings::parseJsonDataNetwork(settings_test::edited(factory, c.path, c.json).c_str()),
        c.result);
    if (c.message) {
      EXPECT_EQ(engine.log.back().message, c.message);
    }
  }
  // The table checks only the result of the reading; this part checks what two of the converted
  // values turn into.
  FakeEngine engine;
  std::string document =
      settings_test::edited(factory, "NETWORKCONFIG.NETWORK.BASIC.HOSTNAME", "{\"a\":[1,2]}");
  document = settings_test::edited(document, "NETWORKCONFIG.NETWORK.BASIC.DHCP", "[true]");
  ASSERT_EQ(settings::parseJsonDataNetwork(document.c_str()), 0);
  EXPECT_STREQ(net().BASIC.HOSTNAME, "{ \"a\": [ 1, 2 ] }");  // its JSON text
  EXPECT_EQ(net().BASIC.DHCP, 0);                             // an array reads as off
}

TEST(NetworkConfigReader, TextThatIsNoDocumentFailsWithTheParseMessageOfEitherKind) {
  const std::string factory = sim::factory_document("standard", 2);
  // The last text is 1048576 opening braces, nested far too deep to follow; it must come back as
  // an ordinary parse failure and not exhaust the stack. The trace is cut to 60 characters to keep
  // it out of the test output.
  const std::string texts[] = {"", factory + " trailing", factory + "}",
                               factory.substr(0, factory.size() / 2), std::string(1 << 20, '{')};
  for (int kind : {2, 81}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(text.substr(0, 60));
      FakeEngine engine;
      engine.network_kind = kind;
      // Without a known old value, the empty host name below wouldn't show that a failed parse has
      // cleared the image.
      std::strcpy(net().BASIC.HOSTNAME, "before");
      EXPECT_EQ(settings::parseJsonDataNetwork(text.c_str()), -1);
      // The same text is expected for both kinds, so it says kind(2) when the engine reports 81 as
      // well.
      EXPECT_EQ(engine.log.back().message, "Network json_tokener_parse error : kind(2)");
      EXPECT_STREQ(net().BASIC.HOSTNAME, "");  // the values are cleared first
    }
  }
}

TEST(NetworkConfigReader, HugeDocumentIsReadWithItsTextsCut) {
  FakeEngine engine;
  std::string document = sim::factory_document("standard", 2);
  const std::string long_name(1 << 20, 'n');
  document = settings_test::edited(document, "NETWORKCONFIG.NETWORK.BASIC.HOSTNAME",
                                   ("\"" + long_name + "\"").c_str());
  document = settings_test::edited(document, "NETWORKCONFIG.NETWORK.IPV6.PREFIXLEN", "\"1280\"");
  std::string members;
  // Every member starts with a comma, so the insertion puts "FIRST":0 ahead of them and one more
  // comma behind. Placed at index 1, just after the opening brace, this gives
  // {"FIRST":0,"EXTRA0":[1,{"a":null}], and so on up to the document's own first key.
  for (int i = 0; i < 20000; ++i) members += ",\"EXTRA" + std::to_string(i) + "\":[1,{\"a\":null}]";
  document.insert(1, "\"FIRST\":0" + members + ",");
  ASSERT_EQ(settings::parseJsonDataNetwork(document.c_str()), 0);
  // The host name is cut to 255 characters and the prefix length to three, so "1280" becomes
  // "128"; neither cut makes the reading fail.
  EXPECT_EQ(std::string(net().BASIC.HOSTNAME), std::string(255, 'n'));
  EXPECT_STREQ(net().IPV6.PREFIXLEN, "128");
}

TEST(NetworkConfigReader, FailureKeepsWhatWasReadAndZerosBehind) {
  FakeEngine engine;
  // Gives SSH port 2222 and switches HTTPS on, so the zeros at the end can't be old values.
  // SERVICE is read after NETWORK, which is why the host name and time zone of the new document
  // are already in the image when the reading fails.
  fill_network_values();
  const std::string document =
      settings_test::edited(sim::factory_document("standard", 2), "NETWORKCONFIG.SERVICE", nullptr);
  EXPECT_EQ(settings::parseJsonDataNetwork(document.c_str()), -1);
  EXPECT_EQ(engine.log.back().message, "Network object_get error(SERVICE).");
  EXPECT_STREQ(net().BASIC.HOSTNAME, "bmc-standard");
  EXPECT_STREQ(net().TIME.NTP.TIMEZONE, "UTC");
  EXPECT_EQ(network().SERVICE.SSH.PORT, 0);
  EXPECT_EQ(network().SERVICE.HTTPS.VALID, 0);
}

}  // namespace
