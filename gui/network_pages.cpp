/*
 * Edits the BMC's network records through five settings pages: the general property page, the
 * services page, the master and standby LAN pages and the page for machines without the pilot
 * device. Showing a page copies a global record into members, update_data(false) pushes them to
 * the controls, and the rule methods then enable what fits the chosen radio buttons. Storing pulls
 * the controls back, fills the record and has it validated; loading defaults changes only the
 * page. The property pages share g_bmcNetPropRec. In the records 0 stands for a switch that is on,
 * which equals the index of its "enable" radio button.
 */
#include "gui/network_pages.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "common/message_list.h"
#include "common/record_text.h"
#include "common/validate_network.h"
#include "engine/machine_info.h"
#include "gui/desktop_facts.h"
#include "gui/page_helpers.h"
#include "gui/page_protocol.h"
#include "gui/page_records.h"
#include "gui/resources/ids/network_ids.h"
#include "gui/resources/ids/network_property_ids.h"
#include "gui/resources/ids/network_property_master_ids.h"
#include "gui/resources/ids/network_property_nopilot_ids.h"
#include "gui/resources/ids/network_property_standby_ids.h"
#include "gui/resources/ids/network_services_ids.h"
#include "gui/resources/orrin_ids.h"
#include "platform/ui/constants.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

using namespace platform::ui;

namespace {

// The wording depends on the machine: a nonzero isMdx3Disp selects the Meridex text, 0 the BMC
// text.
void SetWarningLine(Dialog* page, int id) {
  page->set_text(id, LoadProgramString(isMdx3Disp() != 0 ? IDS_WARNING_MERIDEX : IDS_WARNING_BMC));
}

// The scroll range of a tall page: down to the bottom of the box ID less the page's margin, a
// tenth of it per page.
void SetScrollRangeTo(Dialog* page, int id, int margin) {
  // Call it while the page is not scrolled and its layout is final, because the range is taken
  // from where the box stands now.
  ScrollInfo info;
  page->get_scroll_info(info);
  info.min = 0;
  // QRect::bottom() is one less than top plus height, hence the + 1. A box at 900 that is 200 high
  // has a bottom() of 1099; with a margin of 140 the range ends at 960 and a page is 96.
  info.max = page->control_rect(id).bottom() + 1 - margin;
  info.page = info.max / 10;
  info.pos = 0;
  page->set_scroll_info(info);
}

// With DHCP the record keeps its addresses: the disabled edits are not the page's values then.
// Without it the page's addresses are stored, an empty gateway as "0.0.0.0".
void StoreIPv4(BmcNetPropRec& net, bool dhcp, const IPv4Fields& v4) {
  // Only the switch changes here, so turning DHCP off again later brings back the addresses stored
  // before.
  if (dhcp) {
    net.dhcpOff = 0;
    return;
  }
  net.dhcpOff = 1;
  PutField(net.ip, v4.ip);
  PutField(net.mask, v4.mask);
  PutField(net.gw, v4.gw.empty() ? std::string("0.0.0.0") : v4.gw);
}

// dhcpOff serves unchanged as the radio index: 0 selects "enable", 1 selects "disable". The fields
// are filled by position, so their order must match IPv4Fields.
IPv4Fields ShownIPv4(const BmcNetPropRec& net) {
  return {static_cast<int>(net.dhcpOff), record_text(net.ip), record_text(net.mask),
          record_text(net.gw)};
}

// Every page's default block: the given DHCP choice and address, a 24-bit mask, no gateway.
IPv4Fields DefaultIPv4(int dhcp, const char* ip) { return {dhcp, ip, "255.255.255.0", "0.0.0.0"}; }

// ---- CNetworkProperty's controls ----

constexpr int kAllControls[] = {IDC_IPV6_ENABLE,
                                IDC_IPV6_DISABLE,
                                IDC_IPV6_STATIC_ADDRESS,
                                IDC_IPV6_PREFIX_LENGTH,
                                IDC_IPV6_GATEWAY_ADDRESS,
                                IDC_IPV6_ADDRESS_ASSIGNMENT_MODE_DYNAMIC,
                                IDC_IPV6_ADDRESS_ASSIGNMENT_MODE_STATIC,
                                IDC_IPV6_LABEL,
                                IDC_IPV6_ADDRESS_ASSIGNMENT_MODE_LABEL,
                                IDC_IPV6_LINK_LOCAL_ADDRESS_LABEL,
                                IDC_IPV6_GLOBAL_ADDRESS_LABEL,
                                IDC_IPV6_LINK_LOCAL_ADDRESS_VALUE,
                                IDC_IPV6_GLOBAL_ADDRESS_VALUE,
                                IDC_IPV6_STATIC_ADDRESS_LABEL,
                                IDC_IPV6_PREFIX_LENGTH_LABEL,
                                IDC_IPV6_GATEWAY_ADDRESS_LABEL,
                                IDC_IPV6_CONFIGURATION_GROUP,
                                IDC_SNTP_SERVER,
                                IDC_NETPROP_ACCESS_LIMITATION_IP_ADDRESS,
                                IDC_NETPROP_MAC_ADDRESS_VALUE,
                                IDC_NETPROP_ACCESS_LIMITATION_TYPE_ALLOW_ALL,
                                IDC_NETPROP_ACCESS_LIMITATION_TYPE_ALLOWED_ADDRESS,
                                IDC_NETPROP_ACCESS_LIMITATION_TYPE_DENIED_ADDRESS,
                                IDC_SNTP_ENABLE,
                                IDC_SNTP_DISABLE,
                                IDC_INQUIRY_INTERVAL,
                                IDC_TIMEZONE,
                                IDC_NETPROP_MANAGEMENT_LAN_GROUP,
                                IDC_NETPROP_MANAGEMENT_LAN_LABEL,
                                IDC_CONNECTION_TYPE_LABEL,
                                IDC_CONNECTION_TYPE,
                                IDC_NETPROP_MAC_ADDRESS_LABEL,
                                IDC_NETPROP_DHCP_LABEL,
                                IDC_NETPROP_DHCP_ENABLE,
                                IDC_NETPROP_DHCP_DISABLE,
                                IDC_NETPROP_MANAGEMENT_LAN_IP_ADDRESS_LABEL,
                                IDC_NETPROP_MANAGEMENT_LAN_IP_ADDRESS,
                                IDC_NETPROP_SUBNET_MASK_LABEL,
                                IDC_NETPROP_SUBNET_MASK,
                                IDC_NETPROP_DEFAULT_GATEWAY_LABEL,
                                IDC_NETPROP_DEFAULT_GATEWAY,
                                IDC_NETPROP_DYNAMIC_DNS_LABEL,
                                IDC_NETPROP_DYNAMIC_DNS_ENABLE,
                                IDC_NETPROP_DYNAMIC_DNS_DISABLE,
                                IDC_NETPROP_DNS_SERVER_LABEL,
                                IDC_NETPROP_DNS_SERVER,
                                IDC_NETPROP_HOST_NAME_LABEL,
                                IDC_NETPROP_HOST_NAME,
                                IDC_NETPROP_DOMAIN_NAME_LABEL,
                                IDC_NETPROP_DOMAIN_NAME,
                                IDC_NETPROP_ACCESS_LIMITATION_GROUP,
                                IDC_NETPROP_ACCESS_LIMITATION_TYPE_LABEL,
                                IDC_NETPROP_ACCESS_LIMITATION_IP_ADDRESS_LABEL,
                                IDC_NETPROP_USE_COMMA_SEPARATE_IP_ADDRESS_LABEL,
                                IDC_NETPROP_USE_COMMA_SEPARATE_IP_ADDRESS_NOTE,
                                IDC_SNTP_GROUP,
                                IDC_SNTP_LABEL,
                                IDC_SNTP_SERVER_LABEL,
                                IDC_NETPROP_ENTER_IP_ADDRESS_DOMAIN_NAME_LABEL,
                                IDC_INQUIRY_INTERVAL_LABEL,
                                IDC_TIMEZONE_LABEL,
                                IDC_SNTP_SERVER_REQUIRED,
                                IDC_NETPROP_ACCESS_LIMITATION_IP_ADDRESS_REQUIRED,
                                IDC_NETPROP_SUBNET_MASK_REQUIRED,
                                IDC_NETPROP_MANAGEMENT_LAN_IP_ADDRESS_REQUIRED,
                                IDC_IPV6_STATIC_ADDRESS_REQUIRED,
                                IDC_IPV6_PREFIX_LENGTH_REQUIRED,
                                IDC_IPV6_GATEWAY_ADDRESS_REQUIRED,
                                IDC_NETPROP_WARNING,
                                IDC_NETPROP_MANAGEMENT_LAN_VALUE,
                                IDC_CONNECTION_TYPE_VALUE,
                                IDC_IPV6_PREFIX_LENGTH_RANGE,
                                IDC_IPV6_DNS_SERVER_ADDRESS_LABEL,
                                IDC_IPV6_DNS_SERVER_ADDRESS_REQUIRED,
                                IDC_IPV6_DNS_SERVER_ADDRESS,
                                0};
// The complete IPv6 box, which OnShow disables on a blade. The prefix range label is listed twice,
// which only repeats the same call for it.
constexpr int kIPv6Group[] = {IDC_IPV6_CONFIGURATION_GROUP,
                              IDC_IPV6_LABEL,
                              IDC_IPV6_ENABLE,
                              IDC_IPV6_DISABLE,
                              IDC_IPV6_ADDRESS_ASSIGNMENT_MODE_LABEL,
                              IDC_IPV6_ADDRESS_ASSIGNMENT_MODE_DYNAMIC,
                              IDC_IPV6_ADDRESS_ASSIGNMENT_MODE_STATIC,
                              IDC_IPV6_LINK_LOCAL_ADDRESS_LABEL,
                              IDC_IPV6_LINK_LOCAL_ADDRESS_VALUE,
                              IDC_IPV6_PREFIX_LENGTH_RANGE,
                              IDC_IPV6_STATIC_ADDRESS_LABEL,
                              IDC_IPV6_STATIC_ADDRESS_REQUIRED,
                              IDC_IPV6_STATIC_ADDRESS,
                              IDC_IPV6_PREFIX_LENGTH_LABEL,
                              IDC_IPV6_PREFIX_LENGTH_REQUIRED,
                              IDC_IPV6_PREFIX_LENGTH,
                              IDC_IPV6_GATEWAY_ADDRESS_LABEL,
                              IDC_IPV6_GATEWAY_ADDRESS_REQUIRED,
                              IDC_IPV6_GATEWAY_ADDRESS,
                              IDC_IPV6_PREFIX_LENGTH_RANGE,
                              IDC_IPV6_GLOBAL_ADDRESS_LABEL,
                              IDC_IPV6_GLOBAL_ADDRESS_VALUE,
                              IDC_IPV6_DNS_SERVER_ADDRESS_LABEL,
                              IDC_IPV6_DNS_SERVER_ADDRESS_REQUIRED,
                              IDC_IPV6_DNS_SERVER_ADDRESS,
                              0};
// The controls that need a fixed address. The DNS server is not among them, so it can be edited
// with DHCP on or off.
constexpr int kStaticIPv4[] = {IDC_NETPROP_MANAGEMENT_LAN_IP_ADDRESS_LABEL,
                               IDC_NETPROP_MANAGEMENT_LAN_IP_ADDRESS,
                               IDC_NETPROP_SUBNET_MASK_LABEL,
                               IDC_NETPROP_SUBNET_MASK,
                               IDC_NETPROP_DEFAULT_GATEWAY_LABEL,
                               IDC_NETPROP_DEFAULT_GATEWAY,
                               IDC_NETPROP_MANAGEMENT_LAN_IP_ADDRESS_REQUIRED,
                               IDC_NETPROP_SUBNET_MASK_REQUIRED,
                               0};
// Usable only with DHCP on, the opposite of kStaticIPv4.
constexpr int kDynamicDns[] = {IDC_NETPROP_DYNAMIC_DNS_LABEL, IDC_NETPROP_DYNAMIC_DNS_ENABLE,
                               IDC_NETPROP_DYNAMIC_DNS_DISABLE, 0};
// What is usable in both assignment modes once IPv6 is on. The prefix range label is also in
// kIPv6Static, and IPv6Rule applies that list later, so its state wins.
constexpr int kIPv6On[] = {IDC_IPV6_ADDRESS_ASSIGNMENT_MODE_LABEL,
                           IDC_IPV6_ADDRESS_ASSIGNMENT_MODE_DYNAMIC,
                           IDC_IPV6_ADDRESS_ASSIGNMENT_MODE_STATIC,
                           IDC_IPV6_LINK_LOCAL_ADDRESS_LABEL,
                           IDC_IPV6_LINK_LOCAL_ADDRESS_VALUE,
                           IDC_IPV6_PREFIX_LENGTH_RANGE,
                           IDC_IPV6_DNS_SERVER_ADDRESS_LABEL,
                           IDC_IPV6_DNS_SERVER_ADDRESS_REQUIRED,
                           IDC_IPV6_DNS_SERVER_ADDRESS,
                           0};
// Usable only with IPv6 on and the static mode chosen.
constexpr int kIPv6Static[] = {IDC_IPV6_STATIC_ADDRESS_LABEL,
                               IDC_IPV6_STATIC_ADDRESS_REQUIRED,
                               IDC_IPV6_STATIC_ADDRESS,
                               IDC_IPV6_PREFIX_LENGTH_LABEL,
                               IDC_IPV6_PREFIX_LENGTH_REQUIRED,
                               IDC_IPV6_PREFIX_LENGTH,
                               IDC_IPV6_GATEWAY_ADDRESS_LABEL,
                               IDC_IPV6_GATEWAY_ADDRESS_REQUIRED,
                               IDC_IPV6_GATEWAY_ADDRESS,
                               IDC_IPV6_PREFIX_LENGTH_RANGE,
                               0};
// Shown as active only in the dynamic mode, so at most one of this list and kIPv6Static is
// enabled.
constexpr int kIPv6Dynamic[] = {IDC_IPV6_GLOBAL_ADDRESS_LABEL, IDC_IPV6_GLOBAL_ADDRESS_VALUE, 0};
// Has a use only when the access type names allowed or denied addresses.
constexpr int kAddressList[] = {IDC_NETPROP_ACCESS_LIMITATION_IP_ADDRESS_LABEL,
                                IDC_NETPROP_ACCESS_LIMITATION_IP_ADDRESS,
                                IDC_NETPROP_USE_COMMA_SEPARATE_IP_ADDRESS_LABEL,
                                IDC_NETPROP_USE_COMMA_SEPARATE_IP_ADDRESS_NOTE,
                                IDC_NETPROP_ACCESS_LIMITATION_IP_ADDRESS_REQUIRED,
                                0};
// The SNTP switch itself is left out, so that it stays usable while SNTP is off.
constexpr int kSntpOn[] = {IDC_SNTP_SERVER_LABEL,
                           IDC_SNTP_SERVER,
                           IDC_NETPROP_ENTER_IP_ADDRESS_DOMAIN_NAME_LABEL,
                           IDC_INQUIRY_INTERVAL_LABEL,
                           IDC_INQUIRY_INTERVAL,
                           IDC_SNTP_SERVER_REQUIRED,
                           IDC_TIMEZONE_LABEL,
                           IDC_TIMEZONE,
                           0};
// The entire SNTP box with its switch, hidden as one on machines without SNTP.
constexpr int kSntpGroup[] = {IDC_SNTP_GROUP,
                              IDC_SNTP_LABEL,
                              IDC_SNTP_ENABLE,
                              IDC_SNTP_DISABLE,
                              IDC_SNTP_SERVER_LABEL,
                              IDC_SNTP_SERVER,
                              IDC_NETPROP_ENTER_IP_ADDRESS_DOMAIN_NAME_LABEL,
                              IDC_INQUIRY_INTERVAL_LABEL,
                              IDC_INQUIRY_INTERVAL,
                              IDC_SNTP_SERVER_REQUIRED,
                              IDC_TIMEZONE_LABEL,
                              IDC_TIMEZONE,
                              0};
// Everything placed under the IPv6 box. When that box shrinks these controls move as a block; a
// control added below it has to be listed here or it stays behind.
constexpr int kBelowIPv6[] = {IDC_NETPROP_ACCESS_LIMITATION_GROUP,
                              IDC_NETPROP_ACCESS_LIMITATION_TYPE_LABEL,
                              IDC_NETPROP_ACCESS_LIMITATION_TYPE_ALLOW_ALL,
                              IDC_NETPROP_ACCESS_LIMITATION_TYPE_ALLOWED_ADDRESS,
                              IDC_NETPROP_ACCESS_LIMITATION_TYPE_DENIED_ADDRESS,
                              IDC_NETPROP_ACCESS_LIMITATION_IP_ADDRESS_LABEL,
                              IDC_NETPROP_ACCESS_LIMITATION_IP_ADDRESS,
                              IDC_NETPROP_USE_COMMA_SEPARATE_IP_ADDRESS_LABEL,
                              IDC_NETPROP_USE_COMMA_SEPARATE_IP_ADDRESS_NOTE,
                              IDC_NETPROP_ACCESS_LIMITATION_IP_ADDRESS_REQUIRED,
                              IDC_SNTP_GROUP,
                              IDC_SNTP_LABEL,
                              IDC_SNTP_ENABLE,
                              IDC_SNTP_DISABLE,
                              IDC_SNTP_SERVER_LABEL,
                              IDC_SNTP_SERVER,
                              IDC_NETPROP_ENTER_IP_ADDRESS_DOMAIN_NAME_LABEL,
                              IDC_INQUIRY_INTERVAL_LABEL,
                              IDC_INQUIRY_INTERVAL,
                              IDC_SNTP_SERVER_REQUIRED,
                              IDC_TIMEZONE_LABEL,
                              IDC_TIMEZONE,
                              0};
// The row that is hidden, and whose height the IPv6 box gives up, when the record's DNS mode is 1.
constexpr int kIPv6DnsRow[] = {IDC_IPV6_DNS_SERVER_ADDRESS, IDC_IPV6_DNS_SERVER_ADDRESS_LABEL,
                               IDC_IPV6_DNS_SERVER_ADDRESS_REQUIRED, 0};

// The bound for both the loop over the record's link types and the check of its stored index.
constexpr int kLinkTypeSlots = 9;
// Used to fill the interval list and to check the stored interval, so valid values are 0 to 3.
constexpr int kIntervalCount = 4;
// Index of the plain "(UTC)" entry in kZoneNames, counted from 0; it has to move with that entry.
constexpr int kUtcZone = 36;

// Position in the list is the record's zone index.
const char* const kZoneNames[] = {
    "(UTC-11:00) Midway",
    "(UTC-11:00) Samoa",
    "(UTC-10:00) Hawaii",
    "(UTC-9:00) Anchorage (Daylight saving time)",
    "(UTC-8:00) Tijuana (Daylight saving time)",
    "(UTC-8:00) Los Angeles (Daylight saving time)",
    "(UTC-8:00) Vancouver (Daylight saving time)",
    "(UTC-7:00) Phoenix",
    "(UTC-7:00) Chihuahua (Daylight saving time)",
    "(UTC-7:00) Mazatlan (Daylight saving time)",
    "(UTC-7:00) Denver (Daylight saving time)",
    "(UTC-6:00) Mexico City (Daylight saving time)",
    "(UTC-6:00) Monterrey (Daylight saving time)",
    "(UTC-6:00) Swift Current",
    "(UTC-6:00) Costa Rica",
    "(UTC-6:00) Chicago (Daylight saving time)",
    "(UTC-5:00) Indianapolis",
    "(UTC-5:00) Bogota",
    "(UTC-5:00) Lima",
    "(UTC-5:00) Detroit (Daylight saving time)",
    "(UTC-5:00) New York (Daylight saving time)",
    "(UTC-5:00) Panama",
    "(UTC-6:00) Jamaica",
    "(UTC-4:00) Caracas",
    "(UTC-4:00) La Paz",
    "(UTC-4:00) Santiago (Daylight saving time)",
    "(UTC-4:00) Dominica",
    "(UTC-4:00) St Lucia",
    "(UTC-3:30) St Johns",
    "(UTC-3:30) Newfoundland (Daylight saving time)",
    "(UTC-3:00) Nuuk (Daylight saving time)",
    "(UTC-3:00) Buenos Aires (Daylight saving time)",
    "(UTC-3:00) Sao Paulo (Daylight saving time)",
    "(UTC-2:00) Fernando de Noronha (Daylight saving time)",
    "(UTC-1:00) Azores (Daylight saving time)",
    "(UTC-1:00) Cape Verde",
    "(UTC)",
    "(UTC) Casablanca",
    "(UTC) Monrovia",
    "(UTC) Dublin (Daylight saving time)",
    "(UTC) Lisbon (Daylight saving time)",
    "(UTC) London (Daylight saving time)",
    "(UTC) Reykjavik",
    "(UTC+1:00) Amsterdam (Daylight saving time)",
    "(UTC+1:00) Berlin (Daylight saving time)",
    "(UTC+1:00) Rome (Daylight saving time)",
    "(UTC+1:00) Stockholm (Daylight saving time)",
    "(UTC+1:00) Vienna (Daylight saving time)",
    "(UTC+1:00) Sarajevo (Daylight saving time)",
    "(UTC+1:00) Skopje (Daylight saving time)",
    "(UTC+1:00) Warsaw (Daylight saving time)",
    "(UTC+1:00) Zagreb (Daylight saving time)",
    "(UTC+1:00) Brussels (Daylight saving time)",
    "(UTC+1:00) Copenhagen (Daylight saving time)",
    "(UTC+1:00) Madrid (Daylight saving time)",
    "(UTC+1:00) Paris (Daylight saving time)",
    "(UTC+1:00) Belgrade (Daylight saving time)",
    "(UTC+1:00) Bratislava (Daylight saving time)",
    "(UTC+1:00) Budapest (Daylight saving time)",
    "(UTC+1:00) Ljubljana (Daylight saving time)",
    "(UTC+1:00) Prague (Daylight saving time)",
    "(UTC+1:00) Niamey",
    "(UTC+2:00) Athens (Daylight saving time)",
    "(UTC+2:00) Istanbul (Daylight saving time)",
    "(UTC+2:00) Minsk (Daylight saving time)",
    "(UTC+2:00) Beirut (Daylight saving time)",
    "(UTC+2:00) Jerusalem",
    "(UTC+2:00) Cairo (Daylight saving time)",
    "(UTC+2:00) Harare",
    "(UTC+2:00) Bucharest (Daylight saving time)",
    "(UTC+2:00) Helsinki (Daylight saving time)",
    "(UTC+2:00) Kiev (Daylight saving time)",
    "(UTC+2:00) Riga (Daylight saving time)",
    "(UTC+2:00) Sofia (Daylight saving time)",
    "(UTC+2:00) Tallinn (Daylight saving time)",
    "(UTC+2:00) Vilnius (Daylight saving time)",
    "(UTC+3:00) Kuwait",
    "(UTC+3:00) Riyadh",
    "(UTC+3:00) Nairobi",
    "(UTC+3:00) Baghdad (Daylight saving time)",
    "(UTC+3:00) Moscow (Daylight saving time)",
    "(UTC+3:00) Volgograd (Daylight saving time)",
    "(UTC+3:30) Tehran (Daylight saving time)",
    "(UTC+4:00) Muscat",
    "(UTC+4:00) Baku (Daylight saving time)",
    "(UTC+4:00) Tbilisi (Daylight saving time)",
    "(UTC+4:00) Yerevan (Daylight saving time)",
    "(UTC+4:30) Kabul",
    "(UTC+5:00) Karachi",
    "(UTC+5:00) Tashkent",
    "(UTC+5:00) Yekaterinburg (Daylight saving time)",
    "(UTC+5:30) Kolkata",
    "(UTC+5:45) Kathmandu",
    "(UTC+6:00) Dhaka",
    "(UTC+6:00) Almaty (Daylight saving time)",
    "(UTC+6:00) Novosibirsk (Daylight saving time)",
    "(UTC+6:00) Sri Jayawardhanapura Kotte",
    "(UTC+6:30) Yangon(Rangoon)",
    "(UTC+7:00) Krasnoyarsk (Daylight saving time)",
    "(UTC+7:00) Bangkok",
    "(UTC+7:00) Ho Chi Minh",
    "(UTC+7:00) Jakarta",
    "(UTC+8:00) Irkutsk (Daylight saving time)",
    "(UTC+8:00) Ulaanbaatar (Daylight saving time)",
    "(UTC+8:00) Kuala Lumpur",
    "(UTC+8:00) Singapore",
    "(UTC+8:00) Perth",
    "(UTC+8:00) Taipei",
    "(UTC+8:00) Shanghai",
    "(UTC+8:00) Chongqing",
    "(UTC+8:00) Hong Kong",
    "(UTC+8:00) Urumqi",
    "(UTC+9:00) Seoul",
    "(UTC+9:00) Yakutsk (Daylight saving time)",
    "(UTC+9:00) Tokyo",
    "(UTC+9:30) Adelaide (Daylight saving time)",
    "(UTC+9:30) Darwin",
    "(UTC+10:00) Vladivostok (Daylight saving time)",
    "(UTC+10:00) Canberra (Daylight saving time)",
    "(UTC+10:00) Melbourne (Daylight saving time)",
    "(UTC+10:00) Sydney (Daylight saving time)",
    "(UTC+10:00) Guam",
    "(UTC+10:00) Port Moresby",
    "(UTC+10:00) Brisbane",
    "(UTC+10:00) Hobart (Daylight saving time)",
    "(UTC+11:00) Magadan",
    "(UTC+11:00) Guadalcanal",
    "(UTC+11:00) Noumea",
    "(UTC+12:00) Auckland (Daylight saving time)",
    "(UTC+12:00) Fiji",
    "(UTC+12:00) Kamchatka",
    "(UTC+12:00) Majuro",
    "(UTC+12:00) Kosrae",
    "(UTC+13:00) Tongatapu",
};
// Fixes the valid zone indexes at 0 to 133. It catches an entry that was added or lost, but not
// two that were swapped, which would change the meaning of stored indexes.
static_assert(std::size(kZoneNames) == 134);

}  // namespace

// ---- CNetwork ----

CNetwork::CNetwork() : CSettingsPage(IDD_NETWORK) {}

// Machines without the pilot device do not get the label and the note about the services.
bool CNetwork::on_init_dialog() {
  if (is_NoPilot3Server() == 1) {
    show(IDC_SERVICE_LABEL, false);
    show(IDC_SERVICE_NOTE, false);
  }
  return true;
}

// Shared by the general and the master page. The values are given by position, and both switches
// go through as radio indexes: ddnsOff 0 or 1, filterType 0 for all addresses, 1 for allowed and 2
// for denied ones.
NamesAndAccessFields ShownNamesAndAccess(const BmcNetPropRec& net) {
  return {static_cast<int>(net.ddnsOff),
          record_text(net.dns),
          record_text(net.host),
          record_text(net.domain),
          static_cast<int>(net.filterType),
          record_text(net.addrList)};
}

// Stores the three texts only. The dynamic DNS switch and the access type are left to the callers,
// which treat the address list differently depending on the type.
void StoreNames(BmcNetPropRec& net, const NamesAndAccessFields& names) {
  PutField(net.dns, names.dns);
  PutField(net.host, names.host);
  PutField(net.domain, names.domain);
}

// Dynamic DNS on, no server, no names, every address allowed.
NamesAndAccessFields DefaultNamesAndAccess() { return {0, "0.0.0.0", "", "", 0, ""}; }

// ---- CNetworkProperty ----

CNetworkProperty::CNetworkProperty() : CSettingsPage(IDD_NETWORK_PROPERTY) {
  // The page is driven by three messages: show loads the record, store writes and checks it,
  // default fills the controls with preset values.
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  // Handed every control of the page, labels included, so the page can be enabled or disabled as a
  // whole.
  HandlePageEnable(this, kAllControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc,
                {IDC_IPV6_CONFIGURATION_GROUP, IDC_NETPROP_MANAGEMENT_LAN_GROUP,
                 IDC_NETPROP_ACCESS_LIMITATION_GROUP, IDC_SNTP_GROUP},
                {IDC_SNTP_SERVER_REQUIRED, IDC_NETPROP_ACCESS_LIMITATION_IP_ADDRESS_REQUIRED,
                 IDC_NETPROP_SUBNET_MASK_REQUIRED, IDC_NETPROP_MANAGEMENT_LAN_IP_ADDRESS_REQUIRED,
                 IDC_IPV6_STATIC_ADDRESS_REQUIRED, IDC_IPV6_PREFIX_LENGTH_REQUIRED,
                 IDC_IPV6_GATEWAY_ADDRESS_REQUIRED, IDC_IPV6_DNS_SERVER_ADDRESS_REQUIRED});
  });
  // Both buttons of a pair run the same rule, and the rule asks the controls which one is set.
  for (int id : {IDC_NETPROP_DHCP_ENABLE, IDC_NETPROP_DHCP_DISABLE})
    on_command(id, BN_CLICKED, [this] { DhcpRule(); });
  // The on/off pair and the mode pair share one rule, since the state of the address fields
  // depends on both.
  for (int id : {IDC_IPV6_ENABLE, IDC_IPV6_DISABLE, IDC_IPV6_ADDRESS_ASSIGNMENT_MODE_DYNAMIC,
                 IDC_IPV6_ADDRESS_ASSIGNMENT_MODE_STATIC})
    on_command(id, BN_CLICKED, [this] { IPv6Rule(); });
  for (int id : {IDC_NETPROP_ACCESS_LIMITATION_TYPE_ALLOW_ALL,
                 IDC_NETPROP_ACCESS_LIMITATION_TYPE_ALLOWED_ADDRESS,
                 IDC_NETPROP_ACCESS_LIMITATION_TYPE_DENIED_ADDRESS})
    on_command(id, BN_CLICKED, [this] { AddressListRule(); });
  for (int id : {IDC_SNTP_ENABLE, IDC_SNTP_DISABLE})
    on_command(id, BN_CLICKED, [this] { SntpRule(); });
}

// The one table that ties controls to members, used in both directions: update_data(true) reads
// the controls, update_data(false) writes them. A radio entry names the first button of its group
// and holds the index of the chosen one, so m_names.filter is 2 when "denied" is set.
void CNetworkProperty::do_data_exchange(DataExchange& dx) {
  dx.text(IDC_NETPROP_MAC_ADDRESS_VALUE, m_mac);
  dx.radio(IDC_NETPROP_DHCP_ENABLE, m_v4.dhcp);
  dx.text(IDC_NETPROP_MANAGEMENT_LAN_IP_ADDRESS, m_v4.ip);
  dx.text(IDC_NETPROP_SUBNET_MASK, m_v4.mask);
  dx.text(IDC_NETPROP_DEFAULT_GATEWAY, m_v4.gw);
  dx.radio(IDC_NETPROP_DYNAMIC_DNS_ENABLE, m_names.ddns);
  dx.text(IDC_NETPROP_DNS_SERVER, m_names.dns);
  dx.text(IDC_NETPROP_HOST_NAME, m_names.host);
  dx.text(IDC_NETPROP_DOMAIN_NAME, m_names.domain);
  dx.radio(IDC_NETPROP_ACCESS_LIMITATION_TYPE_ALLOW_ALL, m_names.filter);
  dx.text(IDC_NETPROP_ACCESS_LIMITATION_IP_ADDRESS, m_names.addrList);
  dx.radio(IDC_SNTP_ENABLE, m_sntp);
  dx.text(IDC_SNTP_SERVER, m_ntp);
  // combo_index carries a position and not a text, so the three lists have to be filled in the
  // order that the record's indexes expect.
  dx.combo_index(IDC_CONNECTION_TYPE, m_linkType);
  dx.combo_index(IDC_INQUIRY_INTERVAL, m_interval);
  dx.combo_index(IDC_TIMEZONE, m_zone);
  dx.text(IDC_NETPROP_MANAGEMENT_LAN_VALUE, m_lanType);
  dx.text(IDC_CONNECTION_TYPE_VALUE, m_linkTypeText);
  dx.radio(IDC_IPV6_ENABLE, m_ipv6);
  dx.radio(IDC_IPV6_ADDRESS_ASSIGNMENT_MODE_DYNAMIC, m_ipv6Mode);
  dx.text(IDC_IPV6_LINK_LOCAL_ADDRESS_VALUE, m_linkLocal);
  dx.text(IDC_IPV6_GLOBAL_ADDRESS_VALUE, m_global);
  dx.text(IDC_IPV6_STATIC_ADDRESS, m_staticAddr);
  dx.text(IDC_IPV6_PREFIX_LENGTH, m_prefix);
  dx.text(IDC_IPV6_GATEWAY_ADDRESS, m_ipv6Gw);
  dx.text(IDC_IPV6_DNS_SERVER_ADDRESS, m_ipv6Dns);
}

bool CNetworkProperty::on_init_dialog() {
  SetWarningLine(this, IDC_NETPROP_WARNING);
  // is_Sntp decides whether the SNTP box exists for the user; show, store, default and the SNTP
  // rule ask again and leave its values alone when it does not.
  const bool sntp = is_Sntp() != 0;
  if (!sntp) show_list(kSntpGroup, false);
  // The range is measured from the access limitation box in both cases. With SNTP the smaller
  // margin makes it 210 longer, which leaves room to scroll to the SNTP box underneath.
  const int margin = sntp ? 140 : 350;

  SetScrollRangeTo(this, IDC_NETPROP_ACCESS_LIMITATION_GROUP, margin);

  const std::pair<int, int> limits[] = {{IDC_NETPROP_MANAGEMENT_LAN_IP_ADDRESS, 15},
                                        {IDC_NETPROP_SUBNET_MASK, 15},
                                        {IDC_NETPROP_DEFAULT_GATEWAY, 15},
                                        {IDC_NETPROP_DNS_SERVER, 15},
                                        {IDC_NETPROP_HOST_NAME, 63},
                                        {IDC_NETPROP_DOMAIN_NAME, 255},
                                        {IDC_IPV6_STATIC_ADDRESS, 39},
                                        {IDC_IPV6_PREFIX_LENGTH, 2},
                                        {IDC_IPV6_GATEWAY_ADDRESS, 39},
                                        {IDC_IPV6_DNS_SERVER_ADDRESS, 39},
                                        {IDC_NETPROP_ACCESS_LIMITATION_IP_ADDRESS, 255}};
  for (auto [id, limit] : limits) set_limit(id, limit);
  if (sntp) set_limit(IDC_SNTP_SERVER, 47);

  // The four string IDs must be consecutive, because the position in the list becomes the stored
  // interval.
  for (int i = 0; i < kIntervalCount; ++i)
    combo_add(IDC_INQUIRY_INTERVAL, LoadProgramString(IDS_INTERVAL_HOURLY + i));
  // Added in array order, so that the selected position is the zone index of the record.
  for (const char* zone : kZoneNames) combo_add(IDC_TIMEZONE, zone);
  return true;
}

// Only looks at the message so that the page can scroll along with the Tab key. The result is
// always false, which leaves the message to its normal handling.
bool CNetworkProperty::pre_translate_message(const Message& message) {
  AutoScrollOnTab(this, message);
  return false;
}

intptr_t CNetworkProperty::OnShow() {
  // Goes back to the top before any control is measured or moved further down in this method.
  send_message(WM_VSCROLL, SB_TOP, 0);
  const bool blade = is_Blade() == 1;
  const bool sntp = is_Sntp() != 0;
  const BmcNetPropRec& net = g_bmcNetPropRec;
  const BmcNetIPv6PropRec& v6 = g_bmcNetIPv6PropRec;
  const BmcNetTmsetRec& time = g_bmcNetTmsetRec;
  // On a blade the IPv6 box stays disabled: ApplyRules skips IPv6Rule there, which would enable
  // parts of it again.
  if (blade) enable_list(kIPv6Group, false);

  // The layout change happens once per page object. Without the flag each show would take another
  // 30 off the box and move the lower controls again.
  if (v6.dnsMode == 1 && !m_ipv6DnsRowRemoved) {
    show_list(kIPv6DnsRow, false);
    QRect box = control_rect(IDC_IPV6_CONFIGURATION_GROUP);
    // setHeight keeps the top edge and moves the bottom one up. A box at 400 that is 300 high
    // becomes 270 high, with a bottom() of 669.
    box.setHeight(box.height() - 30);
    move_control(IDC_IPV6_CONFIGURATION_GROUP, box);
    // The + 1 turns bottom() into the edge just below the box and the 10 is the gap: 669 gives 680
    // as the new position for the block.
    MoveControlsUp(this, kBelowIPv6, box.bottom() + 1 + 10);
    m_ipv6DnsRowRemoved = true;
  }

  // A nonzero sharedLan means that the BMC shares a LAN port; 0 means a management LAN of its own.
  m_lanType = LoadProgramString(net.sharedLan != 0 ? IDS_SHARED_BMC_LAN : IDS_MANAGEMENT_LAN);
  m_mac = record_text(net.mac);
  m_v4 = ShownIPv4(net);
  m_names = ShownNamesAndAccess(net);
  // Despite its name, 0 in valid means IPv6 is on, matching the first radio button; OnStore writes
  // it in the same sense.
  m_ipv6 = static_cast<int>(v6.valid);
  m_ipv6Mode = static_cast<int>(v6.staticConfig);
  m_linkLocal = record_text(v6.linkLocal);
  m_global = record_text(v6.global);
  m_staticAddr = record_text(v6.staticAddr);
  m_prefix = record_text(v6.prefix);
  m_ipv6Gw = record_text(v6.gw);
  // In the other DNS modes the member keeps its value, and OnStore does not write it to the record
  // either.
  if (v6.dnsMode == 0) m_ipv6Dns = record_text(v6.dns);
  if (sntp) {
    m_sntp = static_cast<int>(time.valid);
    m_ntp = record_text(time.ntp);
    // -1 selects nothing, so a stored interval of 4 or more leaves the list without a choice
    // instead of showing a wrong one.
    m_interval = time.interval < static_cast<uint32_t>(kIntervalCount)
                     ? static_cast<int>(time.interval)
                     : -1;
    // A zone the list does not hold shows no selection.
    m_zone = time.zone < std::size(kZoneNames) ? static_cast<int>(time.zone) : -1;
  }
  // First pass, for everything but the connection type, whose list is rebuilt only after it.
  update_data(false);

  // Rebuilt on each show because the entries come from the record; without the reset they would
  // pile up.
  combo_reset(IDC_CONNECTION_TYPE);
  // The entries end at the first empty label or after nine slots, whichever comes first, so the
  // slots must be filled without gaps.
  for (int i = 0; i < kLinkTypeSlots && net.linkTypes[i].label[0] != '\0'; ++i) {
    combo_add(IDC_CONNECTION_TYPE, record_text(net.linkTypes[i].label));
  }
  // The index is checked before it is used on linkTypes further down: 0 to 8 are kept, anything
  // larger becomes -1.
  m_linkType = net.linkTypeIndex < static_cast<uint32_t>(kLinkTypeSlots)
                   ? static_cast<int>(net.linkTypeIndex)
                   : -1;

  // On a blade or a shared LAN the connection type cannot be chosen, so its name is shown as plain
  // text in place of the list.
  const bool readOnlyLink = blade || net.sharedLan == 1;
  if (readOnlyLink) {
    // The test for -1 keeps the array from being read in front of its first slot.
    m_linkTypeText = m_linkType >= 0 ? record_text(net.linkTypes[m_linkType].label) : "";
  }
  show(IDC_CONNECTION_TYPE_VALUE, readOnlyLink);
  show(IDC_CONNECTION_TYPE, !readOnlyLink);
  // Second pass: the index and the text were set after the first one, and a list can only take a
  // selection once it has its entries.
  update_data(false);
  // Last, because the rules read the radio buttons that the passes above have just set.
  ApplyRules(blade);
  return 0;
}

// Fills the three global records from the page and then validates them, returning the result of
// ReportValidation. The switches are asked from the controls, the texts come from the members that
// update_data(true) has just refreshed.
intptr_t CNetworkProperty::OnStore() {
  update_data(true);
  const bool blade = is_Blade() == 1;
  BmcNetPropRec& net = g_bmcNetPropRec;
  BmcNetIPv6PropRec& v6 = g_bmcNetIPv6PropRec;
  BmcNetTmsetRec& time = g_bmcNetTmsetRec;

  // A hidden list keeps the index set at show.
  net.linkTypeIndex = static_cast<uint32_t>(combo_selection(IDC_CONNECTION_TYPE));
  // The members are passed even with DHCP on; StoreIPv4 ignores the addresses then.
  StoreIPv4(net, get_check(IDC_NETPROP_DHCP_ENABLE) != 0, m_v4);
  // Stored inverted: 0 when "enable" is set. DhcpRule has already set "disable" if DHCP is off, so
  // dynamic DNS is never stored as on without DHCP.
  net.ddnsOff = get_check(IDC_NETPROP_DYNAMIC_DNS_ENABLE) != 0 ? 0 : 1;
  StoreNames(net, m_names);
  // With every address allowed the stored list is left as it is and comes back when a limiting
  // type is chosen again.
  if (get_check(IDC_NETPROP_ACCESS_LIMITATION_TYPE_ALLOW_ALL) != 0) {
    net.filterType = 0;
  } else {
    net.filterType = get_check(IDC_NETPROP_ACCESS_LIMITATION_TYPE_ALLOWED_ADDRESS) != 0 ? 1 : 2;
    PutField(net.addrList, m_names.addrList);
  }

  // Fields that do not apply keep their old contents: with IPv6 off only valid changes, and in the
  // dynamic mode the static address, prefix and gateway stay as they were.
  if (get_check(IDC_IPV6_ENABLE) != 0) {
    v6.valid = 0;
    if (get_check(IDC_IPV6_ADDRESS_ASSIGNMENT_MODE_DYNAMIC) == 0) {
      v6.staticConfig = 1;
      PutField(v6.staticAddr, m_staticAddr);
      // Cleared first, so a shorter text leaves no digits of the old one behind: "8" over "64"
      // becomes "8" and not "84". The copy is capped at the size of the field, and a text that
      // fills it completely is stored without a closing zero.
      std::memset(v6.prefix, 0, sizeof v6.prefix);
      std::memcpy(v6.prefix, m_prefix.data(), std::min(m_prefix.size(), sizeof v6.prefix));
      PutField(v6.gw, m_ipv6Gw);
    } else {
      v6.staticConfig = 0;
    }
    // Applies to both assignment modes, but only where the DNS row is in use.
    if (v6.dnsMode == 0) PutField(v6.dns, m_ipv6Dns);
  } else {
    v6.valid = 1;
  }

  if (is_Sntp() != 0) {
    // The record uses 0 for on here as well. With SNTP off the server and the interval keep their
    // stored values.
    if (get_check(IDC_SNTP_ENABLE) != 0) {
      time.valid = 0;
      PutField(time.ntp, m_ntp);
      time.interval = static_cast<uint32_t>(combo_selection(IDC_INQUIRY_INTERVAL));
    } else {
      time.valid = 1;
    }
    // Stored whether SNTP is on or off, unlike the server and the interval.
    time.zone = static_cast<uint32_t>(combo_selection(IDC_TIMEZONE));
  }

  MessageList list = nullptr;
  // The results are joined with |= and not returned one by one, so every check runs and all
  // messages end up in one list that is reported once.
  int result = check_NetworkPropertyInput(net, &list);
  result |= check_AccessLimitationInput(net, &list);
  // Skipped on a blade, where the IPv6 box is disabled and the user could not correct a refused
  // value.
  if (!blade) result |= check_NetworkIPv6Input(v6, &list);
  return ReportValidation(this, result, list);
}

// Changes the members and the controls only; the records are read but not written, so the defaults
// take effect with the next store.
intptr_t CNetworkProperty::OnDefault() {
  const bool blade = is_Blade() == 1;
  const BmcNetPropRec& net = g_bmcNetPropRec;
  // Reads the controls first, so that values without a default, such as the MAC address, survive
  // the update_data(false) at the end.
  update_data(true);
  // The first connection type is preset only where the user can choose one.
  if (!blade && net.sharedLan == 0) m_linkType = 0;
  // The machine's own default decides about DHCP: a nonzero ipv4DhcpDefaultOff gives 1, the
  // "disable" button.
  m_v4 = DefaultIPv4(net.ipv4DhcpDefaultOff != 0 ? 1 : 0, "192.168.1.1");
  m_names = DefaultNamesAndAccess();
  // IPv6 is preset to off (1) in dynamic mode (0). The static values are filled in as well, ready
  // for a user who switches to them.
  if (!blade) {
    m_ipv6 = 1;
    m_ipv6Mode = 0;
    m_staticAddr = "0::0";
    m_prefix = "64";
    m_ipv6Gw = "0::0";
    if (g_bmcNetIPv6PropRec.dnsMode == 0) m_ipv6Dns = "0::0";
  }
  if (is_Sntp() != 0) {
    // 1 is the "disable" button, so SNTP is preset to off, with the first interval and the UTC
    // zone.
    m_sntp = 1;
    m_ntp = "0.0.0.0";
    m_interval = 0;
    m_zone = kUtcZone;
  }
  update_data(false);
  // Needed after the controls are set, since setting them this way does not go through the click
  // handlers that normally run the rules.
  ApplyRules(blade);
  return 0;
}

// Brings all dependent controls in line with the radio buttons. IPv6Rule is left out on a blade,
// because it would undo the disabling of the IPv6 box done by OnShow.
void CNetworkProperty::ApplyRules(bool blade) {
  DhcpRule();
  if (!blade) IPv6Rule();
  AddressListRule();
  SntpRule();
}

// Either the static address fields or the dynamic DNS switch is usable, never both.
void CNetworkProperty::DhcpRule() {
  const bool dhcp = get_check(IDC_NETPROP_DHCP_ENABLE) != 0;
  // Index 1 is the "disable" button. It is set before the pair is greyed out, so the user sees,
  // and OnStore reads, dynamic DNS as off. Switching DHCP on again enables the pair but does not
  // restore an earlier choice.
  if (!dhcp) set_radio(IDC_NETPROP_DYNAMIC_DNS_ENABLE, 1);
  enable_list(kStaticIPv4, !dhcp);
  enable_list(kDynamicDns, dhcp);
}

// The three lists have to be applied in this order because the prefix range label is in the first
// two: with IPv6 on in dynamic mode kIPv6On enables it and kIPv6Static then disables it again.
void CNetworkProperty::IPv6Rule() {
  const bool on = get_check(IDC_IPV6_ENABLE) != 0;
  const bool dynamic = get_check(IDC_IPV6_ADDRESS_ASSIGNMENT_MODE_DYNAMIC) != 0;
  enable_list(kIPv6On, on);
  enable_list(kIPv6Static, on && !dynamic);
  enable_list(kIPv6Dynamic, on && dynamic);
}

// Allowed and denied addresses both need the list, so only "allow all" is asked for.
void CNetworkProperty::AddressListRule() {
  enable_list(kAddressList, get_check(IDC_NETPROP_ACCESS_LIMITATION_TYPE_ALLOW_ALL) == 0);
}

// Does nothing on machines without SNTP, where the box is hidden.
void CNetworkProperty::SntpRule() {
  if (is_Sntp() != 0) enable_list(kSntpOn, get_check(IDC_SNTP_ENABLE) != 0);
}

// ---- CNetworkService ----

namespace {

// Every control of the services page, closed by 0, for HandlePageEnable.
constexpr int kServiceControls[] = {IDC_WEB_SERVER_GROUP,
                                    IDC_HTTP_LABEL,
                                    IDC_HTTP_ENABLE,
                                    IDC_HTTP_DISABLE,
                                    IDC_HTTP_PORT_LABEL,
                                    IDC_HTTP_PORT,
                                    IDC_HTTPS_LABEL,
                                    IDC_HTTPS_ENABLE,
                                    IDC_HTTPS_DISABLE,
                                    IDC_HTTPS_PORT_LABEL,
                                    IDC_HTTPS_PORT,
                                    IDC_SSH_INTERFACE_GROUP,
                                    IDC_SSH_LABEL,
                                    IDC_SSH_ENABLE,
                                    IDC_SSH_DISABLE,
                                    IDC_SSH_PORT_LABEL,
                                    IDC_SSH_PORT,
                                    IDC_HTTP_PORT_RANGE,
                                    IDC_HTTPS_PORT_RANGE,
                                    IDC_SSH_PORT_RANGE,
                                    IDC_HTTP_CANNOT_SET_ENABLED_SINGULARLY_LABEL,
                                    IDC_SSH_PORT_REQUIRED,
                                    IDC_HTTPS_PORT_REQUIRED,
                                    IDC_HTTP_PORT_REQUIRED,
                                    IDC_SERVICE_WARNING,
                                    0};
// The three port lists hold the label, edit, range and required mark of one service, so that a
// port is greyed out as a unit when its service is off.
constexpr int kHttpsPort[] = {IDC_HTTPS_PORT_LABEL, IDC_HTTPS_PORT, IDC_HTTPS_PORT_RANGE,
                              IDC_HTTPS_PORT_REQUIRED, 0};
constexpr int kHttpPort[] = {IDC_HTTP_PORT_LABEL, IDC_HTTP_PORT, IDC_HTTP_PORT_RANGE,
                             IDC_HTTP_PORT_REQUIRED, 0};
constexpr int kSshPort[] = {IDC_SSH_PORT_LABEL, IDC_SSH_PORT, IDC_SSH_PORT_RANGE,
                            IDC_SSH_PORT_REQUIRED, 0};

}  // namespace

CNetworkService::CNetworkService() : CSettingsPage(IDD_NETWORK_SERVICES) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) -> intptr_t {
    const BmcNetSrvcRec& rec = g_bmcNetSrvcRec;
    // The Valid fields go straight into the radio indexes, so 0 in them means that the service is
    // on.
    m_https = static_cast<int>(rec.httpsValid);
    m_httpsPort = record_text(rec.https);
    m_http = static_cast<int>(rec.httpValid);
    m_httpPort = record_text(rec.http);
    m_ssh = static_cast<int>(rec.sshValid);
    m_sshPort = record_text(rec.ssh);
    update_data(false);
    // The order decides how a record with HTTPS off and HTTP on is shown: HttpsRule runs first and
    // switches HTTP off, so both are off. With HttpRule first, HTTPS would be switched on instead.
    HttpsRule();
    HttpRule();
    SshRule();
    return 0;
  });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) -> intptr_t {
    // Index 0 is "enable", so all three services are preset to on with their standard ports. As on
    // the other pages, nothing is written to the record here.
    m_http = 0, m_httpPort = "80";
    m_https = 0, m_httpsPort = "443";
    m_ssh = 0, m_sshPort = "22";
    update_data(false);
    // With the presets above HTTP is on, so HttpRule sets HTTPS to on again and calls HttpsRule,
    // which changes nothing more.
    HttpsRule();
    HttpRule();
    SshRule();
    return 0;
  });
  HandlePageEnable(this, kServiceControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {IDC_WEB_SERVER_GROUP, IDC_SSH_INTERFACE_GROUP},
                {IDC_SSH_PORT_REQUIRED, IDC_HTTPS_PORT_REQUIRED, IDC_HTTP_PORT_REQUIRED});
  });
  // A click on either button of a pair runs the rule of that service; the two web rules also
  // adjust each other.
  for (int id : {IDC_HTTPS_ENABLE, IDC_HTTPS_DISABLE})
    on_command(id, BN_CLICKED, [this] { HttpsRule(); });
  for (int id : {IDC_HTTP_ENABLE, IDC_HTTP_DISABLE})
    on_command(id, BN_CLICKED, [this] { HttpRule(); });
  for (int id : {IDC_SSH_ENABLE, IDC_SSH_DISABLE})
    on_command(id, BN_CLICKED, [this] { SshRule(); });
}

bool CNetworkService::on_init_dialog() {
  SetWarningLine(this, IDC_SERVICE_WARNING);
  // Five characters hold the largest port number, 65535.
  for (int id : {IDC_HTTPS_PORT, IDC_HTTP_PORT, IDC_SSH_PORT}) set_limit(id, 5);
  return true;
}

// Each service has a radio index and a port text. The port stays text here and in the record; the
// range is checked when the page is stored.
void CNetworkService::do_data_exchange(DataExchange& dx) {
  dx.radio(IDC_HTTPS_ENABLE, m_https);
  dx.text(IDC_HTTPS_PORT, m_httpsPort);
  dx.radio(IDC_HTTP_ENABLE, m_http);
  dx.text(IDC_HTTP_PORT, m_httpPort);
  dx.radio(IDC_SSH_ENABLE, m_ssh);
  dx.text(IDC_SSH_PORT, m_sshPort);
}

// The switches and all three ports go into the record, also the port of a service that is off, so
// it is still there when the service is switched on again. The check runs on the filled record,
// and its report is the return value.
intptr_t CNetworkService::OnStore() {
  update_data(true);
  BmcNetSrvcRec& rec = g_bmcNetSrvcRec;
  // A plain copy without inverting, since the radio index and the record agree on 0 for on.
  rec.httpsValid = static_cast<uint32_t>(m_https);
  PutField(rec.https, m_httpsPort);
  rec.httpValid = static_cast<uint32_t>(m_http);
  PutField(rec.http, m_httpPort);
  rec.sshValid = static_cast<uint32_t>(m_ssh);
  PutField(rec.ssh, m_sshPort);
  MessageList list = nullptr;
  const int result = check_NetworkServiceInput(rec, &list);
  return ReportValidation(this, result, list);
}

// Forcing one web-server switch runs the other rule once; the forced state no longer triggers
// this one, so the calls end there.
void CNetworkService::HttpsRule() {
  const bool on = get_check(IDC_HTTPS_ENABLE) != 0;
  enable_list(kHttpsPort, on);
  // HTTP may not be on alone. Setting HTTPS to "disable" sets HTTP to index 1, also "disable", and
  // HttpRule then greys out the HTTP port; it finds HTTP off and does not call back.
  if (!on) {
    set_radio(IDC_HTTP_ENABLE, 1);
    HttpRule();
  }
}

void CNetworkService::HttpRule() {
  const bool on = get_check(IDC_HTTP_ENABLE) != 0;
  enable_list(kHttpPort, on);
  // The other direction: switching HTTP on sets HTTPS to index 0, "enable". HttpsRule enables its
  // port, finds HTTPS on and returns. Switching HTTP off leaves HTTPS as it is.
  if (on) {
    set_radio(IDC_HTTPS_ENABLE, 0);
    HttpsRule();
  }
}

// SSH does not depend on the web server, so its rule only handles its own port.
void CNetworkService::SshRule() { enable_list(kSshPort, get_check(IDC_SSH_ENABLE) != 0); }

// ---- The property pages of the master and standby LANs ----

namespace {

// Every control of the master page, closed by 0. The GUID and the DHCP client ID are here but in
// none of the rule lists, so the radio buttons do not affect them.
constexpr int kMasterControls[] = {IDC_MASTER_NOTE,
                                   IDC_MASTER_MANAGEMENT_LAN_GROUP,
                                   IDC_MASTER_MANAGEMENT_LAN_LABEL,
                                   IDC_MASTER_MANAGEMENT_LAN_VALUE,
                                   IDC_MASTER_MAC_ADDRESS_LABEL,
                                   IDC_MASTER_MAC_ADDRESS_VALUE,
                                   IDC_MASTER_DHCP_LABEL,
                                   IDC_MASTER_DHCP_ENABLE,
                                   IDC_MASTER_DHCP_DISABLE,
                                   IDC_MASTER_MANAGEMENT_LAN_IP_ADDRESS_LABEL,
                                   IDC_MASTER_MANAGEMENT_LAN_IP_ADDRESS_REQUIRED,
                                   IDC_MASTER_MANAGEMENT_LAN_IP_ADDRESS,
                                   IDC_MASTER_SUBNET_MASK_LABEL,
                                   IDC_MASTER_SUBNET_MASK_REQUIRED,
                                   IDC_MASTER_SUBNET_MASK,
                                   IDC_MASTER_DEFAULT_GATEWAY_LABEL,
                                   IDC_MASTER_DEFAULT_GATEWAY,
                                   IDC_MASTER_DYNAMIC_DNS_LABEL,
                                   IDC_MASTER_DYNAMIC_DNS_ENABLE,
                                   IDC_MASTER_DYNAMIC_DNS_DISABLE,
                                   IDC_MASTER_DNS_SERVER_LABEL,
                                   IDC_MASTER_DNS_SERVER,
                                   IDC_MASTER_HOST_NAME_LABEL,
                                   IDC_MASTER_HOST_NAME,
                                   IDC_MASTER_DOMAIN_NAME_LABEL,
                                   IDC_MASTER_DOMAIN_NAME,
                                   IDC_GUID_LABEL,
                                   IDC_GUID,
                                   IDC_MASTER_DHCP_CLIENT_ID_LABEL,
                                   IDC_MASTER_DHCP_CLIENT_ID,
                                   IDC_MASTER_ACCESS_LIMITATION_GROUP,
                                   IDC_MASTER_ACCESS_LIMITATION_TYPE_LABEL,
                                   IDC_MASTER_ACCESS_LIMITATION_TYPE_ALLOW_ALL,
                                   IDC_MASTER_ACCESS_LIMITATION_TYPE_ALLOWED_ADDRESS,
                                   IDC_MASTER_ACCESS_LIMITATION_TYPE_DENIED_ADDRESS,
                                   IDC_MASTER_ACCESS_LIMITATION_IP_ADDRESS_LABEL,
                                   IDC_MASTER_ACCESS_LIMITATION_IP_ADDRESS_REQUIRED,
                                   IDC_MASTER_ACCESS_LIMITATION_IP_ADDRESS,
                                   IDC_MASTER_USE_COMMA_SEPARATE_IP_ADDRESS_LABEL,
                                   IDC_MASTER_USE_COMMA_SEPARATE_IP_ADDRESS_NOTE,
                                   0};
// Follows DHCP as kStaticIPv4 does on the general page; here too the DNS server is left out and
// stays usable in both cases.
constexpr int kMasterStaticIPv4[] = {IDC_MASTER_MANAGEMENT_LAN_IP_ADDRESS_LABEL,
                                     IDC_MASTER_MANAGEMENT_LAN_IP_ADDRESS,
                                     IDC_MASTER_SUBNET_MASK_LABEL,
                                     IDC_MASTER_SUBNET_MASK,
                                     IDC_MASTER_DEFAULT_GATEWAY_LABEL,
                                     IDC_MASTER_DEFAULT_GATEWAY,
                                     IDC_MASTER_MANAGEMENT_LAN_IP_ADDRESS_REQUIRED,
                                     IDC_MASTER_SUBNET_MASK_REQUIRED,
                                     0};
// The pair with its label, usable only while DHCP is on.
constexpr int kMasterDynamicDns[] = {IDC_MASTER_DYNAMIC_DNS_LABEL, IDC_MASTER_DYNAMIC_DNS_ENABLE,
                                     IDC_MASTER_DYNAMIC_DNS_DISABLE, 0};
// Enabled for the allowed and denied types and greyed out for "allow all".
constexpr int kMasterAddressList[] = {
    IDC_MASTER_ACCESS_LIMITATION_IP_ADDRESS_LABEL,    IDC_MASTER_ACCESS_LIMITATION_IP_ADDRESS,
    IDC_MASTER_USE_COMMA_SEPARATE_IP_ADDRESS_LABEL,   IDC_MASTER_USE_COMMA_SEPARATE_IP_ADDRESS_NOTE,
    IDC_MASTER_ACCESS_LIMITATION_IP_ADDRESS_REQUIRED, 0};
// Every control of the standby page, closed by 0. There are no name, dynamic DNS or access
// controls, which is why this page stores nothing but the IPv4 values.
constexpr int kStandbyControls[] = {IDC_STANDBY_NOTE,
                                    IDC_STANDBY_MANAGEMENT_LAN_GROUP,
                                    IDC_STANDBY_MANAGEMENT_LAN_LABEL,
                                    IDC_STANDBY_MANAGEMENT_LAN_VALUE,
                                    IDC_STANDBY_MAC_ADDRESS_LABEL,
                                    IDC_STANDBY_MAC_ADDRESS_VALUE,
                                    IDC_STANDBY_DHCP_LABEL,
                                    IDC_STANDBY_DHCP_ENABLE,
                                    IDC_STANDBY_DHCP_DISABLE,
                                    IDC_STANDBY_IP_ADDRESS_LABEL,
                                    IDC_STANDBY_IP_ADDRESS_REQUIRED,
                                    IDC_STANDBY_IP_ADDRESS,
                                    IDC_STANDBY_SUBNET_MASK_LABEL,
                                    IDC_STANDBY_SUBNET_MASK_REQUIRED,
                                    IDC_STANDBY_SUBNET_MASK,
                                    IDC_STANDBY_DEFAULT_GATEWAY_LABEL,
                                    IDC_STANDBY_DEFAULT_GATEWAY,
                                    IDC_STANDBY_DHCP_CLIENT_ID_LABEL,
                                    IDC_STANDBY_DHCP_CLIENT_ID,
                                    0};
// The one list whose state changes with a choice on the standby page.
constexpr int kStandbyStaticIPv4[] = {IDC_STANDBY_IP_ADDRESS_LABEL,
                                      IDC_STANDBY_IP_ADDRESS,
                                      IDC_STANDBY_SUBNET_MASK_LABEL,
                                      IDC_STANDBY_SUBNET_MASK,
                                      IDC_STANDBY_DEFAULT_GATEWAY_LABEL,
                                      IDC_STANDBY_DEFAULT_GATEWAY,
                                      IDC_STANDBY_IP_ADDRESS_REQUIRED,
                                      IDC_STANDBY_SUBNET_MASK_REQUIRED,
                                      0};

// The templates carry the engine's warning; a machine without the engine names the BMC.
void SetDualWarningLine(Dialog* page, int id) {
  if (isMdx3Disp() == 0) page->set_text(id, LoadProgramString(IDS_DUAL_WARNING_BMC));
}

// Same choice as on the general page, but with the texts made for the master and standby pages.
std::string DualLanType(const BmcNetPropRec& net) {
  return LoadProgramString(net.sharedLan != 0 ? IDS_DUAL_SHARED_BMC_LAN : IDS_DUAL_MANAGEMENT_LAN);
}

}  // namespace

// Wires the page like the general one, but with two rules: there is no IPv6 and no SNTP box here.
CNetworkPropertyMaster::CNetworkPropertyMaster() : CSettingsPage(IDD_NETWORK_PROPERTY_MASTER) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  HandlePageEnable(this, kMasterControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {IDC_MASTER_MANAGEMENT_LAN_GROUP, IDC_MASTER_ACCESS_LIMITATION_GROUP},
                {IDC_MASTER_MANAGEMENT_LAN_IP_ADDRESS_REQUIRED, IDC_MASTER_SUBNET_MASK_REQUIRED,
                 IDC_MASTER_ACCESS_LIMITATION_IP_ADDRESS_REQUIRED});
  });
  for (int id : {IDC_MASTER_DHCP_ENABLE, IDC_MASTER_DHCP_DISABLE})
    on_command(id, BN_CLICKED, [this] { DhcpRule(); });
  for (int id : {IDC_MASTER_ACCESS_LIMITATION_TYPE_ALLOW_ALL,
                 IDC_MASTER_ACCESS_LIMITATION_TYPE_ALLOWED_ADDRESS,
                 IDC_MASTER_ACCESS_LIMITATION_TYPE_DENIED_ADDRESS})
    on_command(id, BN_CLICKED, [this] { AddressListRule(); });
}

bool CNetworkPropertyMaster::on_init_dialog() {
  SetDualWarningLine(this, IDC_MASTER_NOTE);
  // The same character limits as for the matching fields of the general page. The GUID and the
  // client ID get none.
  const std::pair<int, int> limits[] = {{IDC_MASTER_MANAGEMENT_LAN_IP_ADDRESS, 15},
                                        {IDC_MASTER_SUBNET_MASK, 15},
                                        {IDC_MASTER_DEFAULT_GATEWAY, 15},
                                        {IDC_MASTER_DNS_SERVER, 15},
                                        {IDC_MASTER_HOST_NAME, 63},
                                        {IDC_MASTER_DOMAIN_NAME, 255},
                                        {IDC_MASTER_ACCESS_LIMITATION_IP_ADDRESS, 255}};
  for (auto [id, limit] : limits) set_limit(id, limit);
  // The access limitation box is measured here as well, with a margin of 380 that fits this page.
  // No control is moved later, so the range stays right.
  SetScrollRangeTo(this, IDC_MASTER_ACCESS_LIMITATION_GROUP, 380);
  return true;
}

// The three radio entries name the first button of their groups, so the members hold 0 for
// "enable" and for "allow all".
void CNetworkPropertyMaster::do_data_exchange(DataExchange& dx) {
  dx.text(IDC_MASTER_MANAGEMENT_LAN_VALUE, m_lanType);
  dx.text(IDC_MASTER_MAC_ADDRESS_VALUE, m_mac);
  dx.text(IDC_MASTER_MANAGEMENT_LAN_IP_ADDRESS, m_v4.ip);
  dx.text(IDC_MASTER_SUBNET_MASK, m_v4.mask);
  dx.text(IDC_MASTER_DEFAULT_GATEWAY, m_v4.gw);
  dx.text(IDC_MASTER_DNS_SERVER, m_names.dns);
  dx.text(IDC_MASTER_HOST_NAME, m_names.host);
  dx.text(IDC_MASTER_DOMAIN_NAME, m_names.domain);
  dx.text(IDC_GUID, m_guid);
  dx.text(IDC_MASTER_DHCP_CLIENT_ID, m_dhcpClientId);
  dx.text(IDC_MASTER_ACCESS_LIMITATION_IP_ADDRESS, m_names.addrList);
  dx.radio(IDC_MASTER_DHCP_ENABLE, m_v4.dhcp);
  dx.radio(IDC_MASTER_DYNAMIC_DNS_ENABLE, m_names.ddns);
  dx.radio(IDC_MASTER_ACCESS_LIMITATION_TYPE_ALLOW_ALL, m_names.filter);
}

// Lets the page scroll with the Tab key and, by returning false, leaves the key to its normal
// handling.
bool CNetworkPropertyMaster::pre_translate_message(const Message& message) {
  AutoScrollOnTab(this, message);
  return false;
}

// Starts at the top, loads the record into the members and the controls, and runs the two rules
// last because they read the controls.
intptr_t CNetworkPropertyMaster::OnShow() {
  send_message(WM_VSCROLL, SB_TOP, 0);
  const BmcNetPropRec& net = g_bmcNetPropRec;
  m_lanType = DualLanType(net);
  m_mac = record_text(net.mac);
  m_v4 = ShownIPv4(net);
  m_names = ShownNamesAndAccess(net);
  m_guid = record_text(net.guid);
  m_dhcpClientId = record_text(net.dhcpClientId);
  update_data(false);
  DhcpRule();
  AddressListRule();
  return 0;
}

// Works from the members alone, which is correct because update_data(true) comes first and also
// picks up a dynamic DNS switch that DhcpRule has forced to "disable".
intptr_t CNetworkPropertyMaster::OnStore() {
  update_data(true);
  BmcNetPropRec& net = g_bmcNetPropRec;
  // The radio index 0 is "enable", so the comparison turns it into the DHCP flag that StoreIPv4
  // expects.
  StoreIPv4(net, m_v4.dhcp == 0, m_v4);
  net.ddnsOff = m_names.ddns == 0 ? 0 : 1;
  StoreNames(net, m_names);
  // "Allow All" keeps the stored list.
  if (m_names.filter == 1 || m_names.filter == 2) {
    net.filterType = static_cast<uint32_t>(m_names.filter);
    PutField(net.addrList, m_names.addrList);
  } else {
    net.filterType = 0;
  }
  MessageList list = nullptr;
  // Both checks run in every case and add to the same list, so the user sees all messages
  // together.
  int result = check_NetworkPropertyInput(net, &list);
  result |= check_AccessLimitationInput(net, &list);
  return ReportValidation(this, result, list);
}

// Reads the controls first, which keeps the MAC address, the GUID and the client ID on the page,
// then puts the presets over the rest. The record is not changed.
intptr_t CNetworkPropertyMaster::OnDefault() {
  update_data(true);
  // Partition 1 gets an address of its own, ending in 120 where the others get 110. The standby
  // page uses the next number in each case, so the four presets differ.
  m_v4 = DefaultIPv4(g_bmcNetPropRec.ipv4DhcpDefaultOff != 0 ? 1 : 0,
                     is_PartitionNumber() == 1 ? "192.168.1.120" : "192.168.1.110");
  m_names = DefaultNamesAndAccess();
  update_data(false);
  DhcpRule();
  AddressListRule();
  return 0;
}

// The switch is forced to "disable" before it is greyed out, as on the general page, so that
// without DHCP it reads as off when the page is stored.
void CNetworkPropertyMaster::DhcpRule() {
  const bool dhcp = get_check(IDC_MASTER_DHCP_ENABLE) != 0;
  if (!dhcp) set_radio(IDC_MASTER_DYNAMIC_DNS_ENABLE, 1);
  enable_list(kMasterStaticIPv4, !dhcp);
  enable_list(kMasterDynamicDns, dhcp);
}

// Runs on show, after the defaults and on each click on one of the three types.
void CNetworkPropertyMaster::AddressListRule() {
  enable_list(kMasterAddressList, get_check(IDC_MASTER_ACCESS_LIMITATION_TYPE_ALLOW_ALL) == 0);
}

// The page has a single rule, DHCP against static address, and handles the same three messages as
// the master page.
CNetworkPropertyStandby::CNetworkPropertyStandby() : CSettingsPage(IDD_NETWORK_PROPERTY_STANDBY) {
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  HandlePageEnable(this, kStandbyControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {IDC_STANDBY_MANAGEMENT_LAN_GROUP},
                {IDC_STANDBY_IP_ADDRESS_REQUIRED, IDC_STANDBY_SUBNET_MASK_REQUIRED});
  });
  for (int id : {IDC_STANDBY_DHCP_ENABLE, IDC_STANDBY_DHCP_DISABLE})
    on_command(id, BN_CLICKED, [this] { DhcpRule(); });
}

bool CNetworkPropertyStandby::on_init_dialog() {
  SetDualWarningLine(this, IDC_STANDBY_NOTE);
  // Fifteen characters again, the length of the longest dotted IPv4 address.
  for (int id : {IDC_STANDBY_IP_ADDRESS, IDC_STANDBY_SUBNET_MASK, IDC_STANDBY_DEFAULT_GATEWAY})
    set_limit(id, 15);
  return true;
}

// The LAN type, the MAC address and the client ID pass through here too, but OnStore uses only the
// DHCP index and the three addresses.
void CNetworkPropertyStandby::do_data_exchange(DataExchange& dx) {
  dx.text(IDC_STANDBY_MANAGEMENT_LAN_VALUE, m_lanType);
  dx.text(IDC_STANDBY_MAC_ADDRESS_VALUE, m_mac);
  dx.text(IDC_STANDBY_IP_ADDRESS, m_v4.ip);
  dx.text(IDC_STANDBY_SUBNET_MASK, m_v4.mask);
  dx.text(IDC_STANDBY_DEFAULT_GATEWAY, m_v4.gw);
  dx.text(IDC_STANDBY_DHCP_CLIENT_ID, m_dhcpClientId);
  dx.radio(IDC_STANDBY_DHCP_ENABLE, m_v4.dhcp);
}

// Uses the same global record as the master page, so it shows whatever that record holds at this
// moment. The page has no scroll range to reset.
intptr_t CNetworkPropertyStandby::OnShow() {
  const BmcNetPropRec& net = g_bmcNetPropRec;
  m_lanType = DualLanType(net);
  m_mac = record_text(net.mac);
  m_v4 = ShownIPv4(net);
  m_dhcpClientId = record_text(net.dhcpClientId);
  update_data(false);
  DhcpRule();
  return 0;
}

// Touches only the DHCP switch and, with DHCP off, the three addresses. Names, dynamic DNS and
// access limits in the shared record keep their values.
intptr_t CNetworkPropertyStandby::OnStore() {
  update_data(true);
  BmcNetPropRec& net = g_bmcNetPropRec;
  StoreIPv4(net, m_v4.dhcp == 0, m_v4);
  MessageList list = nullptr;
  // No access limitation check here, as the page has no controls for it.
  const int result = check_NetworkPropertyInput(net, &list);
  return ReportValidation(this, result, list);
}

// Reading the controls first keeps the values that have no preset. The DHCP preset follows the
// machine's default, as on the master page.
intptr_t CNetworkPropertyStandby::OnDefault() {
  update_data(true);
  // One above the master's preset: 121 for partition 1 and 111 otherwise.
  m_v4 = DefaultIPv4(g_bmcNetPropRec.ipv4DhcpDefaultOff != 0 ? 1 : 0,
                     is_PartitionNumber() == 1 ? "192.168.1.121" : "192.168.1.111");
  update_data(false);
  DhcpRule();
  return 0;
}

// Compares with 0 because the static fields are needed when "enable" is not set. There is no
// dynamic DNS switch to force here.
void CNetworkPropertyStandby::DhcpRule() {
  enable_list(kStandbyStaticIPv4, get_check(IDC_STANDBY_DHCP_ENABLE) == 0);
}

// ---- The property page of the machines without the pilot device ----

namespace {

// Every control of the page, closed by 0. The network value is only shown and is never stored.
constexpr int kNoPilotControls[] = {IDC_BASIC_GROUP,
                                    IDC_NOPILOT_NETWORK_LABEL,
                                    IDC_NETWORK_VALUE,
                                    IDC_NOPILOT_DHCP_LABEL,
                                    IDC_NOPILOT_DHCP_ENABLE,
                                    IDC_NOPILOT_DHCP_DISABLE,
                                    IDC_NOPILOT_IP_ADDRESS_LABEL,
                                    IDC_NOPILOT_IP_ADDRESS_REQUIRED,
                                    IDC_NOPILOT_IP_ADDRESS,
                                    IDC_NOPILOT_SUBNET_MASK_LABEL,
                                    IDC_NOPILOT_SUBNET_MASK_REQUIRED,
                                    IDC_NOPILOT_SUBNET_MASK,
                                    IDC_NOPILOT_DEFAULT_GATEWAY_LABEL,
                                    IDC_NOPILOT_DEFAULT_GATEWAY,
                                    0};
// Includes the required marks, so they are greyed out together with the fields they belong to.
constexpr int kNoPilotStaticIPv4[] = {
    IDC_NOPILOT_IP_ADDRESS_LABEL,      IDC_NOPILOT_IP_ADDRESS_REQUIRED,  IDC_NOPILOT_IP_ADDRESS,
    IDC_NOPILOT_SUBNET_MASK_LABEL,     IDC_NOPILOT_SUBNET_MASK_REQUIRED, IDC_NOPILOT_SUBNET_MASK,
    IDC_NOPILOT_DEFAULT_GATEWAY_LABEL, IDC_NOPILOT_DEFAULT_GATEWAY,      0};

}  // namespace

CNetworkPropertyNoPilotDevice::CNetworkPropertyNoPilotDevice()
    : CSettingsPage(IDD_NETWORK_PROPERTY_NOPILOT) {
  // The same three messages and the same single DHCP rule as on the standby page.
  on_message(WM_PAGE_SHOW, [this](uintptr_t, intptr_t) { return OnShow(); });
  on_message(WM_PAGE_STORE, [this](uintptr_t, intptr_t) { return OnStore(); });
  on_message(WM_PAGE_DEFAULT, [this](uintptr_t, intptr_t) { return OnDefault(); });
  HandlePageEnable(this, kNoPilotControls);
  on_ctl_color([](int id, ColorContext& dc) {
    ColorLabels(id, dc, {IDC_BASIC_GROUP},
                {IDC_NOPILOT_IP_ADDRESS_REQUIRED, IDC_NOPILOT_SUBNET_MASK_REQUIRED});
  });
  for (int id : {IDC_NOPILOT_DHCP_ENABLE, IDC_NOPILOT_DHCP_DISABLE})
    on_command(id, BN_CLICKED, [this] { DhcpRule(); });
}

bool CNetworkPropertyNoPilotDevice::on_init_dialog() {
  // All three edits take a dotted IPv4 address, hence one limit.
  for (int id : {IDC_NOPILOT_IP_ADDRESS, IDC_NOPILOT_SUBNET_MASK, IDC_NOPILOT_DEFAULT_GATEWAY})
    set_limit(id, 15);
  return true;
}

// m_network is display text; the remaining entries make up the IPv4 block that is stored.
void CNetworkPropertyNoPilotDevice::do_data_exchange(DataExchange& dx) {
  dx.text(IDC_NETWORK_VALUE, m_network);
  dx.text(IDC_NOPILOT_IP_ADDRESS, m_v4.ip);
  dx.text(IDC_NOPILOT_SUBNET_MASK, m_v4.mask);
  dx.text(IDC_NOPILOT_DEFAULT_GATEWAY, m_v4.gw);
  dx.radio(IDC_NOPILOT_DHCP_ENABLE, m_v4.dhcp);
}

intptr_t CNetworkPropertyNoPilotDevice::OnShow() {
  const BmcNetPropRec& net = g_bmcNetPropRec;
  // networkEnable is 0 when the network is on, like the other switches of the records.
  m_network = LoadProgramString(net.networkEnable == 0 ? IDS_ENABLE : IDS_DISABLE);
  m_v4 = ShownIPv4(net);
  update_data(false);
  // The main dialog has disabled the page already when the network is off.
  if (net.networkEnable != 0) {
    // DhcpRule must not run in this branch: with DHCP off it would enable the address fields on a
    // page that has to stay disabled.
    WarnOverPage(this, IDS_NETWORK_OFF_IN_BIOS);
  } else {
    DhcpRule();
  }
  return 0;
}

intptr_t CNetworkPropertyNoPilotDevice::OnStore() {
  update_data(true);
  BmcNetPropRec& net = g_bmcNetPropRec;
  StoreIPv4(net, m_v4.dhcp == 0, m_v4);
  MessageList list = nullptr;
  const int result = check_NetworkPropertyNoPilotDeviceInput(net, &list);
  return ReportValidation(this, result, list);
}

intptr_t CNetworkPropertyNoPilotDevice::OnDefault() {
  update_data(true);
  // DHCP is preset to on (0) here without asking for the machine's default. The address is visible
  // but greyed out, and a store with DHCP on does not write it to the record.
  m_v4 = DefaultIPv4(0, "192.168.1.1");
  update_data(false);
  DhcpRule();
  return 0;
}

// After OnDefault this only disables the fields, because the preset has DHCP on.
void CNetworkPropertyNoPilotDevice::DhcpRule() {
  enable_list(kNoPilotStaticIPv4, get_check(IDC_NOPILOT_DHCP_ENABLE) == 0);
}
