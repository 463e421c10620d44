// The network pages' records (property, IPv6, time, services) and the network group of the
// configuration image, which they share.
#include <cstring>
#include <string>

#include "settings/config_image.h"
#include "settings/engine_calls.h"
#include "settings/exchange_calls.h"
#include "settings/group_transfer.h"
#include "settings/json_document.h"
#include "settings/record_values.h"
#include "settings/settings_exchange.h"

namespace settings {
namespace {

// Hands out the network group of the shared image by reference, so what a setter assigns is in
// memory at once, whether or not it is committed afterwards.
auto& network() { return config_image().NETWORKCONFIG; }

// The word is what the image stores in CONTYPE, and the label is the text shown for it.
struct LinkType {
  const char* word;
  const char* label;
};
// Table order decides the order in which types are offered. The page's index counts offered
// entries, not rows here.
constexpr LinkType kLinkTypes[] = {
    {"AUTO", "Auto Negotiation"},        {"10GFULL", "10Gbps Full Duplex"},
    {"10GHALF", "10Gbps Half Duplex"},   {"1GFULL", "1Gbps Full Duplex"},
    {"1GHALF", "1Gbps Half Duplex"},     {"100MFULL", "100Mbps Full Duplex"},
    {"100MHALF", "100Mbps Half Duplex"}, {"10MFULL", "10Mbps Full Duplex"},
    {"10MHALF", "10Mbps Half Duplex"},
};
// The assertion below ties the table to the record's array: one more row here without a larger
// linkTypes stops the build, and fill_link_types relies on that for its unchecked writes.
constexpr uint32_t kLinkTypeSlots = sizeof(BmcNetPropRec::linkTypes) / sizeof(LinkTypeEntry);
static_assert(std::size(kLinkTypes) == kLinkTypeSlots);

// A word outside the table gets a single space as its label, so an unlisted current type can still
// be shown and chosen.
const char* link_label(const char* word) {
  for (const LinkType& type : kLinkTypes) {
    if (std::strcmp(type.word, word) == 0) return type.label;
  }
  return " ";
}

// The added 1 takes the terminator along with the text in both copies.
void set_link_type(LinkTypeEntry& entry, const char* word, const char* label) {
  copy_text(entry.key, sizeof entry.key, word, std::strlen(word) + 1);
  copy_text(entry.label, sizeof entry.label, label, std::strlen(label) + 1);
}

// The first empty CONTYPE ends the list, so entries after it are not looked at, and an empty first
// entry means that no type is supported.
bool supported(const char* word) {
  for (const auto& entry : network().NETWORK.SUPPORTCONFIG.MANAGEMENTLANCONTYPE) {
    if (entry.CONTYPE[0] == '\0') break;
    if (std::strcmp(entry.CONTYPE, word) == 0) return true;
  }
  return false;
}

// The supported types in table order; a current type that is not among them is offered too
// (when a slot is left), so that it is written back as it is rather than replaced.
void fill_link_types(BmcNetPropRec& rec) {
  // Callers clear the record first: the index is set here only when the current type gets or lacks
  // a slot, and otherwise keeps its zero.
  const char* current = network().NETWORK.BASIC.CONTYPE;
  uint32_t count = 0;
  bool current_found = false;
  for (const LinkType& type : kLinkTypes) {
    if (!supported(type.word)) continue;
    if (std::strcmp(type.word, current) == 0) {
      // The index is the position among the offered types. If only AUTO and 1GFULL are supported,
      // a current 1GFULL gets 1, although it is row 3 of the table.
      rec.linkTypeIndex = count;
      current_found = true;
    }
    // No bound check is needed, as each table row adds at most one entry and there are as many
    // slots as rows.
    set_link_type(rec.linkTypes[count++], type.word, type.label);
  }
  if (current_found || current[0] == '\0') return;
  // With four supported types an unlisted current one goes to slot 4. The slots run out only when
  // all nine table types are supported and the current word is none of them.
  if (count < kLinkTypeSlots) {
    rec.linkTypeIndex = count;
    set_link_type(rec.linkTypes[count], current, link_label(current));
  } else {
    rec.linkTypeIndex = kLinkTypeSlots;  // no entry: the setter keeps the current type
  }
}

constexpr const char* kFilterWords[] = {"DISABLE", "ALLOW", "DENY"};
// After the words and their count come two fallbacks: the index for an unknown word and the index
// written for a number out of range. An unknown filter type thus reads as 0, DISABLE, while an
// index of 7 is written as DENY.
constexpr WordList kFilterTypes{kFilterWords, 3, 0, 2};
constexpr const char* kIntervalWords[] = {"HOUR", "DAY", "WEEK", "MONTH"};
// Both fallbacks are 3, so an unknown interval reads as MONTH and an index out of range is written
// as MONTH.
constexpr WordList kIntervals{kIntervalWords, 4, 3, 3};

// Fetches the network group when asked; a failure is logged under the page's getter.
int reload_network(int reload, const char* getter, const char* page) {
  // Any value other than 1 uses the image as it stands in memory, including changes not yet
  // committed.
  if (reload != 1) return 0;
  const int result = get_bmcNetwork();
  if (result != 0) put_log(getter, __LINE__, "get_bmcNetwork(" + std::string(page) + ") error");
  return result;
}

// Without a commit the change stays in the shared image and 0 is returned, so several pages can be
// filled before the last one sends the group.
int commit_network(int commit) { return commit == 1 ? set_bmcNetwork() : 0; }

// The three services of the services record and their image values.
struct ServiceMap {
  // Member pointers let one loop serve the three services. Six characters hold the five digits of
  // 65535 and a terminator.
  char (BmcNetSrvcRec::*port)[6];
  // The record fields behind this pointer are named Valid but work the other way round: 0 means
  // the service is on.
  uint32_t BmcNetSrvcRec::*off;
  const char* name;
};
// Row order must match the indexes in service_value: 0 is HTTP, 1 is HTTPS and 2 is SSH.
constexpr ServiceMap kServices[] = {
    {&BmcNetSrvcRec::http, &BmcNetSrvcRec::httpValid, "HTTP"},
    {&BmcNetSrvcRec::https, &BmcNetSrvcRec::httpsValid, "HTTPS"},
    {&BmcNetSrvcRec::ssh, &BmcNetSrvcRec::sshValid, "SSH"},
};
// Any index above 1 yields SSH, so a further row in kServices needs its own branch here.
auto& service_value(size_t i) {
  auto& service = network().SERVICE;
  return i == 0 ? service.HTTP : i == 1 ? service.HTTPS : service.SSH;
}

}  // namespace

// Records exchange the position in this table, for example 36 for UTC, while the image stores the
// name. Inserting or reordering names changes the meaning of indexes callers hold. Fewer names
// than kTimeZoneCount would still compile and leave null pointers at the end.
const char* const kTimeZones[kTimeZoneCount] = {
    "Midway",        "Samoa",         "Honolulu",     "Anchorage",   "Tijuana",      "Los_Angeles",
    "Vancouver",     "Phoenix",       "Chihuahua",    "Mazatlan",    "Denver",       "Mexico_City",
    "Monterrey",     "Swift_Current", "Costa_Rica",   "Chicago",     "Indianapolis", "Bogota",
    "Lima",          "Detroit",       "New_York",     "Panama",      "Jamaica",      "Caracas",
    "La_Paz",        "Santiago",      "Dominica",     "St_Lucia",    "St_Johns",     "Newfoundland",
    "Nuuk",          "Buenos_Aires",  "Sao_Paulo",    "Noronha",     "Azores",       "Cape_Verde",
    "UTC",           "Casablanca",    "Monrovia",     "Dublin",      "Lisbon",       "London",
    "Reykjavik",     "Amsterdam",     "Berlin",       "Rome",        "Stockholm",    "Vienna",
    "Sarajevo",      "Skopje",        "Warsaw",       "Zagreb",      "Brussels",     "Copenhagen",
    "Madrid",        "Paris",         "Belgrade",     "Bratislava",  "Budapest",     "Ljubljana",
    "Prague",        "Niamey",        "Athens",       "Istanbul",    "Minsk",        "Beirut",
    "Jerusalem",     "Cairo",         "Harare",       "Bucharest",   "Helsinki",     "Kiev",
    "Riga",          "Sofia",         "Tallinn",      "Vilnius",     "Kuwait",       "Riyadh",
    "Nairobi",       "Baghdad",       "Moscow",       "Volgograd",   "Tehran",       "Muscat",
    "Baku",          "Tbilisi",       "Yerevan",      "Kabul",       "Karachi",      "Tashkent",
    "Yekaterinburg", "Kolkata",       "Kathmandu",    "Dhaka",       "Almaty",       "Novosibirsk",
    "Colombo",       "Rangoon",       "Krasnoyarsk",  "Bangkok",     "Ho_Chi_Minh",  "Jakarta",
    "Irkutsk",       "Ulaanbaatar",   "Kuala_Lumpur", "Singapore",   "Perth",        "Taipei",
    "Shanghai",      "Chongqing",     "Hong_Kong",    "Urumqi",      "Seoul",        "Yakutsk",
    "Tokyo",         "Adelaide",      "Darwin",       "Vladivostok", "Canberra",     "Melbourne",
    "Sydney",        "Guam",          "Port_Moresby", "Brisbane",    "Hobart",       "Magadan",
    "Guadalcanal",   "Noumea",        "Auckland",     "Fiji",        "Kamchatka",    "Majuro",
    "Kosrae",        "Tongatapu",
};

}  // namespace settings

using namespace settings;

// The record is cleared only after a successful reload, so a failed one leaves the caller's data
// untouched.
int get_bmcNetProp(BmcNetPropRec* rec, int reload) {
  if (const int result = reload_network(reload, "get_bmcNetProp", "property"); result != 0) {
    return result;
  }
  const auto& net = network().NETWORK;
  const ExchangeCalls& calls = exchange_engine();
  clear_record(*rec);
  // The setter reads this field back and leaves SHAREDLAN alone when it is 1.
  rec->sharedLanUnsupported = calls.is_SharedLan() == 0 ? 1 : 0;
  if (net.LANTYPE.SHAREDLAN != 1) {
    rec->sharedLan = 0;
    if (calls.is_ConnectionType() == 1) fill_link_types(*rec);
  } else {
    rec->sharedLan = 1;
    if (calls.is_ConnectionType() == 1) {
      // On a shared LAN the current type is the only entry, at index 0. The setter does not write
      // it while sharedLan is 1, but finds it there if the page switches to the dedicated LAN.
      set_link_type(rec->linkTypes[0], net.BASIC.CONTYPE, link_label(net.BASIC.CONTYPE));
    }
  }
  rec->ipv4DhcpDefaultOff = switch_off(net.DEFAULTVALUE.IPV4DHCP);
  copy_text(rec->mac, net.BASIC.MACADDR);
  // Switches are inverted between image and record: DHCP 1 in the image becomes dhcpOff 0.
  rec->dhcpOff = switch_off(net.BASIC.DHCP);
  copy_text(rec->ip, net.BASIC.IPADDR);
  copy_text(rec->mask, net.BASIC.SUBNETMASK);
  copy_text(rec->gw, net.BASIC.GATEWAYADDR);
  rec->ddnsOff = switch_off(net.BASIC.DDNS);
  copy_text(rec->dns, net.BASIC.DNSADDR);
  copy_text(rec->host, net.BASIC.HOSTNAME);
  copy_text(rec->domain, net.BASIC.DOMAINNAME);
  rec->filterType = kFilterTypes.index_of(net.ADDRFILTER.TYPE);
  copy_text(rec->addrList, net.ADDRFILTER.ADDRLIST);
  const EngineCalls& machine = engine();
  // On machines without these two features the fields stay cleared. set_bmcNetProp writes neither
  // of them back.
  if (machine.is_Guid() == 1) copy_text(rec->guid, net.BASIC.GUID);
  if (machine.is_DhcpClientId() == 1) copy_text(rec->dhcpClientId, net.BASIC.DHCPCLIENTID);
  return 0;
}

int set_bmcNetProp(BmcNetPropRec* rec, int commit) {
  auto& net = network().NETWORK;
  if (rec->sharedLanUnsupported == 0) net.LANTYPE.SHAREDLAN = rec->sharedLan == 1 ? 1 : 0;
  // The index comes from the caller and is checked before it is used on the array. The value
  // kLinkTypeSlots, set by fill_link_types when no slot was left, fails this check and so keeps
  // the current type.
  if (exchange_engine().is_ConnectionType() == 1 && rec->sharedLan != 1 &&
      rec->linkTypeIndex < kLinkTypeSlots) {
    const LinkTypeEntry& chosen = rec->linkTypes[rec->linkTypeIndex];
    // An empty entry (no supported list) leaves the current type as it is.
    if (chosen.key[0] != '\0') copy_text(net.BASIC.CONTYPE, chosen.key);
  }
  copy_text(net.BASIC.MACADDR, rec->mac);
  // Addresses are taken over only for static addressing. With DHCP the image keeps its earlier
  // ones, whatever the record holds.
  if (rec->dhcpOff != 0) {
    net.BASIC.DHCP = 0;
    copy_text(net.BASIC.IPADDR, rec->ip);
    copy_text(net.BASIC.SUBNETMASK, rec->mask);
    copy_text(net.BASIC.GATEWAYADDR, rec->gw);
  } else {
    net.BASIC.DHCP = 1;
  }
  net.BASIC.DDNS = flag_on(rec->ddnsOff);
  copy_text(net.BASIC.DNSADDR, rec->dns);
  copy_text(net.BASIC.HOSTNAME, rec->host);
  copy_text(net.BASIC.DOMAINNAME, rec->domain);
  kFilterTypes.write(net.ADDRFILTER.TYPE, rec->filterType);
  // A disabled filter keeps the stored address list, so it is still there when the filter is
  // turned on again.
  if (rec->filterType != 0) copy_text(net.ADDRFILTER.ADDRLIST, rec->addrList);
  return commit_network(commit);
}

int get_bmcNetIPv6Prop(BmcNetIPv6PropRec* rec, int reload) {
  if (const int result = reload_network(reload, "get_bmcNetIPv6Prop", "IPv6"); result != 0) {
    return result;
  }
  const auto& ipv6 = network().NETWORK.IPV6;
  clear_record(*rec);
  rec->valid = switch_off(ipv6.VALID);
  rec->staticConfig = switch_off(ipv6.ADVERTISE);
  copy_text(rec->linkLocal, ipv6.LINKLOCALADDR);
  copy_text(rec->global, ipv6.GLOBALADDR);
  copy_text(rec->staticAddr, ipv6.STATICADDR);
  // The prefix field holds three characters without a terminator (the record is cleared).
  std::memcpy(rec->prefix, ipv6.PREFIXLEN, strnlen(ipv6.PREFIXLEN, sizeof rec->prefix));
  copy_text(rec->gw, ipv6.GATEWAYADDR);
  // A non-zero mode makes the setter leave DNSADDR as it is.
  rec->dnsMode = network().Ipv6DnsAbsent;
  copy_text(rec->dns, ipv6.DNSADDR);
  return 0;
}

// Turning IPv6 off changes VALID alone, and the addresses stay in the image for a later switch-on.
// A valid of 0 means on, as in the getter.
int set_bmcNetIPv6Prop(BmcNetIPv6PropRec* rec, int commit) {
  auto& ipv6 = network().NETWORK.IPV6;
  if (rec->valid == 0) {
    ipv6.VALID = 1;
    if (rec->staticConfig != 0) {
      ipv6.ADVERTISE = 0;
      copy_text(ipv6.STATICADDR, rec->staticAddr);
      // A prefix such as "128" fills all three characters without a terminator, so the source size
      // is passed along to bound the read.
      copy_text(ipv6.PREFIXLEN, sizeof ipv6.PREFIXLEN, rec->prefix, sizeof rec->prefix);
      copy_text(ipv6.GATEWAYADDR, rec->gw);
    } else {
      ipv6.ADVERTISE = 1;
    }
    copy_text(ipv6.LINKLOCALADDR, rec->linkLocal);
    copy_text(ipv6.GLOBALADDR, rec->global);
    if (rec->dnsMode == 0) copy_text(ipv6.DNSADDR, rec->dns);
  } else {
    ipv6.VALID = 0;
  }
  return commit_network(commit);
}

int get_bmcNetTmset(BmcNetTmsetRec* rec, int reload) {
  if (const int result = reload_network(reload, "get_bmcNetTmset", "sntp"); result != 0) {
    return result;
  }
  const auto& ntp = network().NETWORK.TIME.NTP;
  clear_record(*rec);
  rec->valid = switch_off(ntp.VALID);
  copy_text(rec->ntp, ntp.NTPADDR);
  rec->interval = kIntervals.index_of(ntp.INTERVAL);
  // An unknown zone name reads as kTimeZoneCount, one past the last index. The setter skips that
  // value, so a zone missing from the table survives a read and write of the page.
  rec->zone = WordList{kTimeZones, kTimeZoneCount, kTimeZoneCount, 0}.index_of(ntp.TIMEZONE);
  return 0;
}

int set_bmcNetTmset(BmcNetTmsetRec* rec, int commit) {
  auto& ntp = network().NETWORK.TIME.NTP;
  ntp.VALID = flag_on(rec->valid);
  copy_text(ntp.NTPADDR, rec->ntp);
  kIntervals.write(ntp.INTERVAL, rec->interval);
  if (rec->zone < kTimeZoneCount) {
    copy_text(ntp.TIMEZONE, sizeof ntp.TIMEZONE, kTimeZones[rec->zone],
              std::strlen(kTimeZones[rec->zone]) + 1);
  }
  return commit_network(commit);
}

int get_bmcNetSrvc(BmcNetSrvcRec* rec, int reload) {
  if (const int result = reload_network(reload, "get_bmcNetSrvc", "service"); result != 0) {
    return result;
  }
  clear_record(*rec);
  for (size_t i = 0; i < std::size(kServices); ++i) {
    const auto& value = service_value(i);
    rec->*kServices[i].off = switch_off(value.VALID);
    // A port whose digits do not fit the six characters ends the read with -1. Services before it
    // in kServices are already filled in by then, so the record is incomplete.
    if (!number_text(rec->*kServices[i].port, value.PORT)) {
      put_log("get_bmcNetSrvc", __LINE__,
              text_printf("%s port %d does not fit", kServices[i].name, value.PORT));
      return -1;
    }
  }
  return 0;
}

int set_bmcNetSrvc(BmcNetSrvcRec* rec, int commit) {
  for (size_t i = 0; i < std::size(kServices); ++i) {
    auto& value = service_value(i);
    // The port is stored only for a service that is switched on, and a disabled one keeps its
    // previous port in the image.
    if (rec->*kServices[i].off == 0) {
      value.VALID = 1;
      value.PORT = text_number(rec->*kServices[i].port);
    } else {
      value.VALID = 0;
    }
  }
  return commit_network(commit);
}
