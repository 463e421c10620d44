/*
 * Exercises the validators for the management LAN: IPv4 properties, the access limitation list,
 * IPv6 settings, service ports and the reduced property check for machines without the pilot
 * device. Helper functions build a record that passes, and each table case changes it and lists
 * the messages expected, in order. Many cases first spoil the fields and then flip one switch,
 * which shows exactly which checks that switch turns off. The IPv4 property check also depends on
 * the global g_network_kind, which one test changes between its two tables.
 */
#include "common/validate_network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/resources/orrin_lib_ids.h"
#include "common/tests/validation_test_support.h"

namespace {

using namespace validation_test;

using NetworkValidatorTest = ValidatorTest;

// Two switches are set on purpose: dhcpOff = 1 makes the addresses subject to checking, and
// filterType = 1 does the same for the address list. Left at zero, those checks would be skipped
// and the failure cases would prove nothing.
BmcNetPropRec valid_property() {
  BmcNetPropRec rec{};
  put(rec.ip, "192.168.0.10");
  put(rec.mask, "255.255.255.0");
  put(rec.gw, "192.168.0.1");
  put(rec.dns, "192.168.0.2");
  put(rec.host, "bmc-01_a");
  put(rec.domain, "example.com");
  put(rec.addrList, "192.168.0.*");
  rec.dhcpOff = 1;
  rec.filterType = 1;
  return rec;
}

TEST_P(NetworkValidatorTest, NetworkProperty) {
  const Msg ip = Fmt(IDS_FMT_IPV4, IDS_NAME_MGMT_LAN_IP_ADDRESS);
  const Msg mask = Fmt(IDS_FMT_IPV4, IDS_NAME_SUBNET_MASK);
  const Msg gw = Fmt(IDS_FMT_IPV4, IDS_NAME_DEFAULT_GATEWAY);
  const Msg dns = Fmt(IDS_FMT_IPV4, IDS_NAME_DNS_SERVER);
  const Msg host = Fmt(IDS_FMT_ALNUM_MINUS_UNDERSCORE, IDS_NAME_HOST_NAME);
  const Msg domain = Fmt(IDS_FMT_DOMAIN_CHARS, IDS_NAME_DOMAIN_NAME);
  const Msg tooLong = Plain(IDS_MSG_HOST_DOMAIN_TOO_LONG);
  // Spoils the six property fields but leaves the switches alone, so that a case can call it and
  // then choose the mode. The mask is emptied rather than malformed, which gives the "enter"
  // message instead of the format one.
  auto everything_bad = [](BmcNetPropRec& r) {
    put(r.ip, "1.2.3");
    put(r.mask, "");
    put(r.gw, "x");
    put(r.dns, "1.2.3.256");
    put(r.host, "a.b");
    put(r.domain, "nodot");
  };
  run_cases(valid_property(), check_NetworkPropertyInput,
            std::vector<Case<BmcNetPropRec>>{
                {"valid", [](BmcNetPropRec&) {}, {}},
                {"optional fields empty",
                 [](BmcNetPropRec& r) {
                   // An empty gateway, DNS server, host or domain is accepted. The IP address and
                   // mask are not part of this list, because they are required while DHCP is off.
                   put(r.gw, "");
                   put(r.dns, "");
                   put(r.host, "");
                   put(r.domain, "");
                 },
                 {}},
                {"every field bad, in order",
                 everything_bad,
                 {ip, Enter(IDS_NAME_SUBNET_MASK), gw, dns, host, domain}},
                {"DHCP on skips the addresses",
                 [&](BmcNetPropRec& r) {
                   // DHCP supplies the address, mask and gateway, so their three messages
                   // disappear. The DNS server and the names are still checked.
                   everything_bad(r);
                   r.dhcpOff = 0;
                 },
                 {dns, host, domain}},
                {"wildcard refused", [](BmcNetPropRec& r) { put(r.ip, "192.168.0.*"); }, {ip}},
                {"host with period", [](BmcNetPropRec& r) { put(r.host, "a.b"); }, {host}},
                {"255 characters together",
                 [](BmcNetPropRec& r) {
                   // The limit applies to host and domain together: 199 + 52 + 4 for ".com" makes
                   // 255, which is still allowed.
                   put(r.host, std::string(199, 'h'));
                   put(r.domain, std::string(52, 'd').append(".com"));
                 },
                 {}},
                {"256 characters together",
                 [](BmcNetPropRec& r) {
                   // One more host character gives 200 + 56 = 256, the first length refused. Each
                   // name is acceptable by itself, so the only message is the one about the pair.
                   put(r.host, std::string(200, 'h'));
                   put(r.domain, std::string(52, 'd').append(".com"));
                 },
                 {tooLong}},
                {"length after other failures",
                 [](BmcNetPropRec& r) {
                   // A failure in an unrelated field does not hide the length message, which comes
                   // after it. Only a bad host or domain suppresses it, as the next two cases
                   // show.
                   put(r.ip, "");
                   put(r.host, std::string(200, 'h'));
                   put(r.domain, std::string(52, 'd').append(".com"));
                 },
                 {Enter(IDS_NAME_MGMT_LAN_IP_ADDRESS), tooLong}},
                {"bad domain suppresses length",
                 [](BmcNetPropRec& r) {
                   // The 56 characters contain no period, so the domain fails by itself. The total
                   // is again 256, but no second message about length is expected.
                   put(r.host, std::string(200, 'h'));
                   put(r.domain, std::string(56, 'd'));
                 },
                 {domain}},
                {"bad host suppresses length",
                 [](BmcNetPropRec& r) {
                   put(r.host, std::string(200, 'h') + ".");
                   put(r.domain, std::string(52, 'd').append(".com"));
                 },
                 {host}},
            });

  // The global selects which side's rules apply and has to be set before the second table runs.
  // Under 81 the DNS server, host and domain go unchecked, leaving the address, mask and gateway,
  // and with DHCP on nothing is checked.
  g_network_kind = 81;
  run_cases(valid_property(), check_NetworkPropertyInput,
            std::vector<Case<BmcNetPropRec>>{
                {"standby side checks only hand-entered addresses",
                 everything_bad,
                 {ip, Enter(IDS_NAME_SUBNET_MASK), gw}},
                {"standby side with DHCP",
                 [&](BmcNetPropRec& r) {
                   everything_bad(r);
                   r.dhcpOff = 0;
                 },
                 {}},
            });
}

TEST_P(NetworkValidatorTest, AccessLimitation) {
  const Msg bad = Plain(IDS_MSG_ACCESS_LIMIT_INVALID);
  run_cases(valid_property(), check_AccessLimitationInput,
            std::vector<Case<BmcNetPropRec>>{
                {"allow list", [](BmcNetPropRec&) {}, {}},
                {"deny list",
                 [](BmcNetPropRec& r) {
                   // The list is checked for filter type 2 just as for type 1. A single trailing
                   // comma after the last address is tolerated.
                   r.filterType = 2;
                   put(r.addrList, "10.0.0.1,10.0.0.2,");
                 },
                 {}},
                {"no limitation, empty",
                 [](BmcNetPropRec& r) {
                   r.filterType = 0;
                   put(r.addrList, "");
                 },
                 {}},
                {"no limitation, garbage",
                 [](BmcNetPropRec& r) {
                   // With filter type 0 the list is not in use, so neither an empty nor a
                   // malformed text may block the page.
                   r.filterType = 0;
                   put(r.addrList, ",,x");
                 },
                 {}},
                {"empty",
                 [](BmcNetPropRec& r) { put(r.addrList, ""); },
                 {Enter(IDS_NAME_ACCESS_LIMIT_IP_ADDRESS)}},
                {"bad item",
                 [](BmcNetPropRec& r) {
                   // The second item has only three parts. One bad item fails the whole list with
                   // a single general message that does not name the item, and a list of nothing
                   // but commas is refused in the same way.
                   r.filterType = 2;
                   put(r.addrList, "10.0.0.1,10.0.0");
                 },
                 {bad}},
                {"a full field of 255 characters",
                 [](BmcNetPropRec& r) { put(r.addrList, std::string(255, ',')); },
                 {bad}},
            });
}

BmcNetIPv6PropRec valid_ipv6() {
  BmcNetIPv6PropRec rec{};
  put(rec.staticAddr, "2001:db8::10");
  put(rec.prefix, "64");
  put(rec.gw, "fe80::1");
  put(rec.dns, "2001:db8::53");
  rec.staticConfig = 1;
  return rec;
}

TEST_P(NetworkValidatorTest, IPv6) {
  const Msg addr = Fmt(IDS_FMT_IPV6, IDS_NAME_STATIC_ADDRESS);
  const Msg gw = Fmt(IDS_FMT_IPV6, IDS_NAME_GATEWAY_ADDRESS);
  const Msg dns = Fmt(IDS_FMT_IPV6, IDS_NAME_DNS_SERVER_ADDRESS);
  // One distinct fault per field: "::" used twice, a prefix one above 64, an empty gateway, and an
  // address with an embedded IPv4 part, which this validator does not accept.
  auto everything_bad = [](BmcNetIPv6PropRec& r) {
    put(r.staticAddr, "1::2::3");
    put(r.prefix, "65");
    put(r.gw, "");
    put(r.dns, "::ffff:1.2.3.4");
  };
  run_cases(
      valid_ipv6(), check_NetworkIPv6Input,
      std::vector<Case<BmcNetIPv6PropRec>>{
          {"valid", [](BmcNetIPv6PropRec&) {}, {}},
          {"every field bad, in order",
           everything_bad,
           {addr, Digits(IDS_NAME_PREFIX_LENGTH, 0, 64), Enter(IDS_NAME_GATEWAY_ADDRESS), dns}},
          {"IPv6 off",
           [&](BmcNetIPv6PropRec& r) {
             // The fields are spoiled first and the switch set afterwards. Here valid = 1 means
             // that IPv6 is off, and nothing is reported.
             everything_bad(r);
             r.valid = 1;
           },
           {}},
          {"advertised addresses",
           [&](BmcNetIPv6PropRec& r) {
             // With advertised addresses the static address, prefix and gateway are not used, so
             // only the DNS server is still checked.
             everything_bad(r);
             r.staticConfig = 0;
           },
           {dns}},
          {"no DNS server reported",
           [&](BmcNetIPv6PropRec& r) {
             // dnsMode = 1 drops the DNS check alone. The static fields keep their three messages
             // in the same order.
             everything_bad(r);
             r.dnsMode = 1;
           },
           {addr, Digits(IDS_NAME_PREFIX_LENGTH, 0, 64), Enter(IDS_NAME_GATEWAY_ADDRESS)}},
          {"prefix 0", [](BmcNetIPv6PropRec& r) { put(r.prefix, "0"); }, {}},
          {"prefix filling its field", [](BmcNetIPv6PropRec& r) { put(r.prefix, "064"); }, {}},
          {"prefix empty",
           [](BmcNetIPv6PropRec& r) { put(r.prefix, ""); },
           {Enter(IDS_NAME_PREFIX_LENGTH)}},
          {"gateway bad", [](BmcNetIPv6PropRec& r) { put(r.gw, "fe80::1::"); }, {gw}},
          {"DNS empty",
           [](BmcNetIPv6PropRec& r) { put(r.dns, ""); },
           {Enter(IDS_NAME_DNS_SERVER_ADDRESS)}},
      });
}

// Zero initialization leaves httpValid and sshValid at 0, which means enabled here, so all three
// ports are checked and compared.
BmcNetSrvcRec valid_services() {
  BmcNetSrvcRec rec{};
  put(rec.https, "443");
  put(rec.http, "80");
  put(rec.ssh, "22");
  return rec;
}

TEST_P(NetworkValidatorTest, Services) {
  const Msg conflict = Plain(IDS_MSG_PORT_CONFLICT);
  run_cases(valid_services(), check_NetworkServiceInput,
            std::vector<Case<BmcNetSrvcRec>>{
                {"valid", [](BmcNetSrvcRec&) {}, {}},
                {"bounds",
                 [](BmcNetSrvcRec& r) {
                   // 1 and 65535 are the inclusive limits. "00022" shows that leading zeros are
                   // accepted.
                   put(r.https, "1");
                   put(r.http, "65535");
                   put(r.ssh, "00022");
                 },
                 {}},
                {"all bad, in order HTTPS HTTP SSH",
                 [](BmcNetSrvcRec& r) {
                   put(r.https, "0");
                   put(r.http, "65536");
                   put(r.ssh, "");
                 },
                 {Digits(IDS_NAME_HTTPS_PORT, 1, 65535), Digits(IDS_NAME_HTTP_PORT, 1, 65535),
                  Enter(IDS_NAME_SSH_PORT)}},
                {"same ports", [](BmcNetSrvcRec& r) { put(r.http, "443"); }, {conflict}},
                {"three same ports, one message",
                 [](BmcNetSrvcRec& r) {
                   // Ports are compared as numbers, so "0443" equals "443". Three equal ports
                   // still give one message, not one for each pair.
                   put(r.http, "443");
                   put(r.ssh, "0443");
                 },
                 {conflict}},
                {"same port of a disabled service",
                 [](BmcNetSrvcRec& r) {
                   // A disabled service does not listen, so sharing port 443 with it is no
                   // conflict. Its flag is 1 when disabled.
                   put(r.http, "443");
                   r.httpValid = 1;
                 },
                 {}},
                {"disabled service not checked",
                 [](BmcNetSrvcRec& r) {
                   put(r.ssh, "x");
                   r.sshValid = 1;
                 },
                 {}},
                {"bad port suppresses conflict",
                 [](BmcNetSrvcRec& r) {
                   // HTTP and SSH share port 22, but the invalid HTTPS port holds back the
                   // conflict test for all three, so only the range message appears.
                   put(r.https, "0");
                   put(r.http, "22");
                 },
                 {Digits(IDS_NAME_HTTPS_PORT, 1, 65535)}},
            });
}

TEST_P(NetworkValidatorTest, NoPilotDeviceProperty) {
  // The DNS server, host and address list are spoiled as well, though no message is expected for
  // them: this validator looks only at address, mask and gateway.
  auto everything_bad = [](BmcNetPropRec& r) {
    put(r.ip, "");
    put(r.mask, "255.255.255");
    put(r.gw, "1.1.1.1.1");
    put(r.dns, "bad");
    put(r.host, "a.b");
    put(r.addrList, ",");
  };
  run_cases(
      valid_property(), check_NetworkPropertyNoPilotDeviceInput,
      std::vector<Case<BmcNetPropRec>>{
          {"valid", [](BmcNetPropRec&) {}, {}},
          {"addresses only",
           everything_bad,
           {Enter(IDS_NAME_MGMT_LAN_IP_ADDRESS), Fmt(IDS_FMT_IPV4, IDS_NAME_SUBNET_MASK),
            Fmt(IDS_FMT_IPV4, IDS_NAME_DEFAULT_GATEWAY)}},
          {"gateway optional", [](BmcNetPropRec& r) { put(r.gw, ""); }, {}},
          // The writer parses the addresses into bytes: a leading zero would be read
          // otherwise than it shows, and 255.255.255.255 not at all.
          {"leading zeros and all ones",
           [](BmcNetPropRec& r) {
             put(r.ip, "192.168.010.020");
             put(r.mask, "255.255.255.255");
             put(r.gw, "192.168.0.01");
           },
           {Fmt(IDS_FMT_IPV4, IDS_NAME_MGMT_LAN_IP_ADDRESS),
            Fmt(IDS_FMT_IPV4, IDS_NAME_SUBNET_MASK), Fmt(IDS_FMT_IPV4, IDS_NAME_DEFAULT_GATEWAY)}},
          {"DHCP",
           [&](BmcNetPropRec& r) {
             everything_bad(r);
             r.dhcpOff = 0;
           },
           {}},
          {"network settings locked",
           [&](BmcNetPropRec& r) {
             // dhcpOff is still 1, so the addresses would normally be checked. networkEnable = 1
             // alone skips them, since locked settings cannot be corrected by the user.
             everything_bad(r);
             r.networkEnable = 1;
           },
           {}},
      });
}

// Gives this suite its own run over all languages. The instantiation in the other test file covers
// only the suite named there.
INSTANTIATE_TEST_SUITE_P(Languages, NetworkValidatorTest, testing::ValuesIn(all_languages()),
                         language_name);

}  // namespace
