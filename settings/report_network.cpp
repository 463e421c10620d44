// The Network section of the configuration report: the BMC's LAN, IPv6, access limitation and
// services.
#include "engine/config_block.h"
#include "engine/machine_info.h"
#include "settings/engine_calls.h"
#include "settings/report_section_text.h"
#include "settings/report_sections.h"
#include "settings/settings_exchange.h"

namespace {

using report_sections::field;
using report_sections::switch_word;
using report_sections::word;

constexpr const char* kManagementLanWords[] = {"Management LAN", "Shared BMC LAN"};
constexpr const char* kAddressModeWords[] = {"Dynamic", "Static"};
constexpr const char* kAccessLimitationWords[] = {"Allow All", "Allow Address", "Deny Address"};
// Derived from the record's array, so the bound follows when the array changes size.
constexpr uint32_t kLinkTypeCount = sizeof(BmcNetPropRec::linkTypes) / sizeof(LinkTypeEntry);

}  // namespace

// Selects the network kind first, because the reads that follow are meant for the BMC's own LAN;
// the selection is not put back afterwards. Only a failure of the first read ends the section with
// an error. The other three records start zeroed, so a field that is not filled prints from zeros
// and not from leftover memory.
extern "C" int get_bmcOutputDataNetwork(FILE* out) {
  report_sections::SectionWriter section(out, "Network");
  // The report describes the BMC's own LAN.
  setNetworkKind(KindNetwork);
  BmcNetPropRec net{};
  if (get_bmcNetProp(&net, 1) != 0)
    return section.fail("get_bmcOutputDataNetwork", "Network error.");
  BmcNetIPv6PropRec ipv6{};
  BmcNetTmsetRec time{};
  BmcNetSrvcRec services{};
  get_bmcNetIPv6Prop(&ipv6, 0);
  get_bmcNetTmset(&time, 0);
  get_bmcNetSrvc(&services, 0);

  section.heading("Network");
  section.line("Management LAN", word(kManagementLanWords, net.sharedLan));
  // The index comes from the record and is checked before it is used; one past the last entry
  // gives an empty value instead of a read beyond the array.
  section.line("Connection Type", net.linkTypeIndex < kLinkTypeCount
                                      ? field(net.linkTypes[net.linkTypeIndex].label)
                                      : std::string());
  section.line("BMC MAC Address", field(net.mac));
  section.line("DHCP", switch_word(net.dhcpOff));
  section.line("BMC IP Address", field(net.ip));
  section.line("Subnet Mask", field(net.mask));
  section.line("Default Gateway", field(net.gw));
  section.line("Dynamic DNS", switch_word(net.ddnsOff));
  section.line("DNS Server", field(net.dns));
  section.line("Host Name", field(net.host));
  section.line("Domain Name", field(net.domain));
  // Blades have no IPv6 lines in the report, although the record was read above for them too.
  if (settings::engine().is_Blade() == 0) {
    section.line("IPv6", switch_word(ipv6.valid));
    // Selected by staticConfig: 0 gives "Dynamic", 1 gives "Static".
    section.line("IPv6 Address Assignment Mode", word(kAddressModeWords, ipv6.staticConfig));
    section.line("IPv6 Link Local Address", field(ipv6.linkLocal));
    section.line("IPv6 Global Address", field(ipv6.global));
    section.line("IPv6 Static Address", field(ipv6.staticAddr));
    section.line("IPv6 Prefix Length", field(ipv6.prefix));
    section.line("IPv6 Gateway Address", field(ipv6.gw));
    // The DNS server line is left out entirely, not printed empty, when dnsMode is not 0.
    if (ipv6.dnsMode == 0) section.line("IPv6 DNS Server Address", field(ipv6.dns));
  }
  section.line("Access Limitation Type", word(kAccessLimitationWords, net.filterType));
  // Printed whatever the type above is, so addresses can appear next to "Allow All".
  section.line("Access Limitation IP Address", field(net.addrList));

  // A second heading within the same section; finish is called once, after both parts.
  section.heading("Service");
  section.line("HTTP", switch_word(services.httpValid));
  section.line("HTTP Port", field(services.http));
  section.line("HTTPS", switch_word(services.httpsValid));
  section.line("HTTPS Port", field(services.https));
  section.line("SSH", switch_word(services.sshValid));
  section.line("SSH Port", field(services.ssh));
  return section.finish();
}
