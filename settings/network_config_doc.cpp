/*
 * Describes the network document as one table of keys and output chunks that serves both the
 * parser and the writer. Rows and chunks can carry conditions on the machine variant, which is
 * passed at each call, so a table built once fits blade, high-end and other machines. The parser
 * clears the network values and then fills them from the text; the writer renders the image. The
 * supported link types, the IPv4 DHCP default and the current time are read but not written back.
 */
#include <cstring>

#include "settings/config_documents.h"
#include "settings/config_image.h"
#include "settings/engine_calls.h"
#include "settings/json_document.h"

namespace settings {

const char* const kDefaultLinkTypes[5] = {"AUTO", "100MFULL", "100MHALF", "10MFULL", "10MHALF"};

namespace {

constexpr size_t kMaxLinkTypes = 9;

auto& network_values() { return config_image().NETWORKCONFIG; }

void clear_network_values() { std::memset(&network_values(), 0, sizeof network_values()); }

// Clears all network values, not only the list. If the fourth entry is bad, the three stored
// before it are wiped and the five defaults take their place. It must run before other rows have
// stored values, so the list's row has to stay ahead of them in the table.
void use_default_link_types() {
  clear_network_values();
  auto& list = network_values().NETWORK.SUPPORTCONFIG.MANAGEMENTLANCONTYPE;
  for (size_t i = 0; i < std::size(kDefaultLinkTypes); ++i) {
    // Copied without a length check, so CONTYPE must hold at least 9 bytes, for 100MFULL and its
    // terminator.
    std::strcpy(list[i].CONTYPE, kDefaultLinkTypes[i]);
  }
}

// The supported link types; any problem with the list falls back to the default list.
void read_link_types(json_object* array) {
  if (array == nullptr) return use_default_link_types();
  const size_t count = array_length(array);
  // Ten entries or more reject the whole list instead of cutting it; 9 still pass. An empty array
  // passes too and leaves the list cleared.
  if (count > kMaxLinkTypes) {
    put_log("parseJsonDataNetwork", __LINE__,
            text_printf("Number of Connect Type(%d) is more than %d.", static_cast<int>(count),
                        static_cast<int>(kMaxLinkTypes)));
    return use_default_link_types();
  }
  auto& list = network_values().NETWORK.SUPPORTCONFIG.MANAGEMENTLANCONTYPE;
  for (size_t i = 0; i < count; ++i) {
    json_object* entry = array_entry(array, i);
    // The index is below count, so null here means that the entry itself is JSON null.
    if (entry == nullptr) {
      put_log("parseJsonDataNetwork", __LINE__,
              text_printf("Failed to json_object_array_get_idx(%s)[cnt=%d, i=%d].", "CONTYPE",
                          static_cast<int>(count), static_cast<int>(i)));
      return use_default_link_types();
    }
    json_object* contype = object_get(entry, "CONTYPE");
    if (contype == nullptr) return use_default_link_types();
    read_text(contype, list[i].CONTYPE, sizeof list[i].CONTYPE - 1);
  }
}

// Conditions for rows and chunks. They are functions, not stored answers, because the table is
// built once but used with the variant of each call.
bool blade(const MachineVariant& m) { return m.blade; }
bool not_blade(const MachineVariant& m) { return !m.blade; }
bool guid(const MachineVariant& m) { return m.guid; }
bool dhcp_client_id(const MachineVariant& m) { return m.dhcp_client_id; }
bool ipv6(const MachineVariant& m) { return m.ipv6; }
// Depends on the image as well as the machine: DNSADDR is written only while Ipv6DnsAbsent is 0.
// The DNSADDR row below carries that field's address, which ties what was read to what a later
// store writes. Clearing the network values sets it back to 0.
bool ipv6_dns(const MachineVariant& m) { return m.ipv6 && network_values().Ipv6DnsAbsent == 0; }
bool highend(const MachineVariant& m) { return m.highend; }
bool not_highend(const MachineVariant& m) { return !m.highend; }

}  // namespace

const DocumentTable& network_config_table() {
  static const DocumentTable table = [] {
    // The rows refer to fields of the image, so the image must stay in place as long as this
    // static table does.
    auto& doc = network_values();
    auto& net = doc.NETWORK;
    auto& service = doc.SERVICE;
    DocumentTable t{"NETWORKCONFIG", {}, {}};
    // IPV4DHCP has two rows with opposite conditions, so just one of them applies to a machine:
    // SetToOne on a blade, Optional on the others. A new member needs a row here for reading and a
    // place in the chunks for writing.
    t.keys = {
        {"NETWORK", object_value()},
        {"NETWORK.SUPPORTCONFIG.MANAGEMENTLANCONTYPE", object_value(), Presence::Optional, nullptr,
         nullptr, read_link_types},
        {"NETWORK.LANTYPE.SHAREDLAN", flag_value(net.LANTYPE.SHAREDLAN)},
        {"NETWORK.DEFAULTVALUE.IPV4DHCP", flag_value(net.DEFAULTVALUE.IPV4DHCP), Presence::Optional,
         not_blade},
        {"NETWORK.DEFAULTVALUE.IPV4DHCP", flag_value(net.DEFAULTVALUE.IPV4DHCP), Presence::SetToOne,
         blade},
        {"NETWORK.BASIC.DHCP", flag_value(net.BASIC.DHCP)},
        {"NETWORK.BASIC.IPADDR", text_value(net.BASIC.IPADDR)},
        {"NETWORK.BASIC.SUBNETMASK", text_value(net.BASIC.SUBNETMASK)},
        {"NETWORK.BASIC.GATEWAYADDR", text_value(net.BASIC.GATEWAYADDR)},
        {"NETWORK.BASIC.DNSADDR", text_value(net.BASIC.DNSADDR)},
        {"NETWORK.BASIC.HOSTNAME", text_value(net.BASIC.HOSTNAME)},
        {"NETWORK.BASIC.DOMAINNAME", text_value(net.BASIC.DOMAINNAME)},
        {"NETWORK.BASIC.DDNS", flag_value(net.BASIC.DDNS)},
        {"NETWORK.BASIC.MACADDR", text_value(net.BASIC.MACADDR)},
        {"NETWORK.BASIC.CONTYPE", text_value(net.BASIC.CONTYPE)},
        {"NETWORK.BASIC.GUID", text_value(net.BASIC.GUID), Presence::Required, guid},
        {"NETWORK.BASIC.DHCPCLIENTID", text_value(net.BASIC.DHCPCLIENTID), Presence::Required,
         dhcp_client_id},
        {"NETWORK.IPV6.VALID", flag_value(net.IPV6.VALID), Presence::Required, ipv6},
        {"NETWORK.IPV6.ADVERTISE", flag_value(net.IPV6.ADVERTISE), Presence::Required, ipv6},
        {"NETWORK.IPV6.LINKLOCALADDR", text_value(net.IPV6.LINKLOCALADDR), Presence::Required,
         ipv6},
        {"NETWORK.IPV6.GLOBALADDR", text_value(net.IPV6.GLOBALADDR), Presence::Required, ipv6},
        {"NETWORK.IPV6.STATICADDR", text_value(net.IPV6.STATICADDR), Presence::Required, ipv6},
        {"NETWORK.IPV6.PREFIXLEN", text_value(net.IPV6.PREFIXLEN), Presence::Required, ipv6},
        {"NETWORK.IPV6.GATEWAYADDR", text_value(net.IPV6.GATEWAYADDR), Presence::Required, ipv6},
        {"NETWORK.IPV6.DNSADDR", text_value(net.IPV6.DNSADDR), Presence::Optional, ipv6,
         &doc.Ipv6DnsAbsent},
        {"NETWORK.ADDRFILTER.TYPE", text_value(net.ADDRFILTER.TYPE)},
        {"NETWORK.ADDRFILTER.ADDRLIST", text_value(net.ADDRFILTER.ADDRLIST)},
        {"NETWORK.TIME.CURTIME", integer_value(net.TIME.CURTIME), Presence::Required, not_highend},
        {"NETWORK.TIME.NTP.VALID", flag_value(net.TIME.NTP.VALID), Presence::Required, not_highend},
        {"NETWORK.TIME.NTP.NTPADDR", text_value(net.TIME.NTP.NTPADDR), Presence::Required,
         not_highend},
        {"NETWORK.TIME.NTP.TIMEZONE", text_value(net.TIME.NTP.TIMEZONE), Presence::Required,
         not_highend},
        {"NETWORK.TIME.NTP.INTERVAL", text_value(net.TIME.NTP.INTERVAL), Presence::Required,
         not_highend},
        {"SERVICE.HTTP.VALID", flag_value(service.HTTP.VALID)},
        {"SERVICE.HTTP.PORT", integer_value(service.HTTP.PORT)},
        {"SERVICE.HTTPS.VALID", flag_value(service.HTTPS.VALID)},
        {"SERVICE.HTTPS.PORT", integer_value(service.HTTPS.PORT)},
        {"SERVICE.SSH.VALID", flag_value(service.SSH.VALID)},
        {"SERVICE.SSH.PORT", integer_value(service.SSH.PORT)},
    };
    // Each chunk's paths must follow its placeholders, not the key order: IPV6 takes STATICADDR
    // before LINKLOCALADDR. The braces must balance on each machine. Once ADDRFILTER is open, four
    // are open. The high-end chunks close two; the others close ADDRFILTER, open and close TIME
    // and NTP, then close NETWORK. Either way two stay open, and the SERVICE chunk closes them at
    // the end.
    t.chunks = {
        {R"({ "NETWORKCONFIG" : { "NETWORK" : { "LANTYPE" : { "SHAREDLAN" : %s } , )",
         {"NETWORK.LANTYPE.SHAREDLAN"}},
        {R"("BASIC" : { "DHCP" : %s , "IPADDR" : "%s" , "SUBNETMASK" : "%s" , "GATEWAYADDR" : "%s" , "DNSADDR" : "%s" , "HOSTNAME" : "%s" , "DOMAINNAME" : "%s" , "DDNS" : %s , "MACADDR" : "%s" , "CONTYPE" : "%s")",
         {"NETWORK.BASIC.DHCP", "NETWORK.BASIC.IPADDR", "NETWORK.BASIC.SUBNETMASK",
          "NETWORK.BASIC.GATEWAYADDR", "NETWORK.BASIC.DNSADDR", "NETWORK.BASIC.HOSTNAME",
          "NETWORK.BASIC.DOMAINNAME", "NETWORK.BASIC.DDNS", "NETWORK.BASIC.MACADDR",
          "NETWORK.BASIC.CONTYPE"}},
        {R"( , "GUID" : "%s")", {"NETWORK.BASIC.GUID"}, guid},
        {R"( , "DHCPCLIENTID" : "%s")", {"NETWORK.BASIC.DHCPCLIENTID"}, dhcp_client_id},
        {R"( } , )", {}},
        {R"("IPV6" : { "VALID" : %s , "ADVERTISE" : %s ,  "STATICADDR" : "%s" , "PREFIXLEN" : "%s" ,  "GATEWAYADDR" : "%s" , "LINKLOCALADDR" : "%s" ,  "GLOBALADDR" : "%s")",
         {"NETWORK.IPV6.VALID", "NETWORK.IPV6.ADVERTISE", "NETWORK.IPV6.STATICADDR",
          "NETWORK.IPV6.PREFIXLEN", "NETWORK.IPV6.GATEWAYADDR", "NETWORK.IPV6.LINKLOCALADDR",
          "NETWORK.IPV6.GLOBALADDR"},
         ipv6},
        {R"( , "DNSADDR" : "%s")", {"NETWORK.IPV6.DNSADDR"}, ipv6_dns},
        {R"( } , )", {}, ipv6},
        {R"("ADDRFILTER" : { "TYPE" : "%s" , "ADDRLIST" : "%s")",
         {"NETWORK.ADDRFILTER.TYPE", "NETWORK.ADDRFILTER.ADDRLIST"}},
        {R"( } , )", {}, not_highend},
        {R"("TIME" : { "NTP" : { "VALID" : %s , "NTPADDR" : "%s" , "TIMEZONE" : "%s" , "INTERVAL" : "%s" } } } , )",
         {"NETWORK.TIME.NTP.VALID", "NETWORK.TIME.NTP.NTPADDR", "NETWORK.TIME.NTP.TIMEZONE",
          "NETWORK.TIME.NTP.INTERVAL"},
         not_highend},
        {R"( } )", {}, highend},
        {R"( } , )", {}, highend},
        {R"("SERVICE" : { "HTTP" : { "VALID" : %s , "PORT" : %d }  , "HTTPS" : { "VALID" : %s , "PORT" : %d } , "SSH" : { "VALID" : %s , "PORT" : %d } } } })",
         {"SERVICE.HTTP.VALID", "SERVICE.HTTP.PORT", "SERVICE.HTTPS.VALID", "SERVICE.HTTPS.PORT",
          "SERVICE.SSH.VALID", "SERVICE.SSH.PORT"}},
    };
    return t;
  }();
  return table;
}

int createJsonDataNetwork(char*& text) {
  // Starts from the size that store_group allocated. The text is passed by reference because it
  // may move when it grows, and store_group then frees the new one.
  return write_growing(text, kDocumentTextSize, network_config_table(), current_machine_variant(),
                       "createJsonDataNetwork");
}

int parseJsonDataNetwork(const char* text) {
  // Both network kinds report the master kind in the parse message.
  static const ReaderMessages messages{"parseJsonDataNetwork",
                                       "Network json_tokener_parse error : kind(%d)", 2,
                                       "Network object_get error(%s)."};
  // Done before parsing, so no value of an earlier document survives, not even when this text
  // cannot be parsed.
  clear_network_values();
  return read_document(text, network_config_table(), messages, current_machine_variant());
}

}  // namespace settings
