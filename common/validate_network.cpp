/*
 * Checks the network records and reports failures through the caller's message list. Texts pass
 * through record_text and then to the field checks of validation_primitives, which append their
 * own messages. Results are joined with |=, so one bad field does not keep the next from being
 * checked. Rules that span several fields, such as the total name length or equal ports, run only
 * once the fields concerned have passed on their own.
 */
#include "common/validate_network.h"

#include <string>
#include <vector>

#include "common/engine_imports.h"
#include "common/message_text.h"
#include "common/record_text.h"
#include "common/resources/orrin_lib_ids.h"
#include "common/validation_primitives.h"
#include "engine/config_block.h"

namespace {

// The hand-entered IPv4 address, subnet mask and gateway. asParsed: the writer parses them into
// bytes (the LAN parameters of the no-pilot device), rather than passing the text on (the
// network document).
int check_static_addresses(const BmcNetPropRec& rec, bool asParsed, MessageList* list) {
  // The parsed variant refuses an octet such as 010, which the platform's parser would take as
  // octal; the plain variant accepts it as 10.
  const auto check = [asParsed, list](uint32_t name, const std::string& text, int required) {
    const MessageText field(name);
    return asParsed ? check_IPv4AddressAsParsed(field, text.c_str(), required, list)
                    : check_IPv4Address(field, text.c_str(), required, list, 0);
  };
  int failed = 0;
  failed |= check(IDS_NAME_MGMT_LAN_IP_ADDRESS, record_text(rec.ip), 1);
  failed |= check(IDS_NAME_SUBNET_MASK, record_text(rec.mask), 1);
  // Only the gateway may stay empty; once filled, it must be well formed like the others.
  failed |= check(IDS_NAME_DEFAULT_GATEWAY, record_text(rec.gw), 0);
  return failed;
}

}  // namespace

int check_NetworkPropertyInput(BmcNetPropRec rec, MessageList* list) {
  int failed = 0;
  if (rec.dhcpOff == 1) failed |= check_static_addresses(rec, false, list);
  // On a standby network the DNS server, host and domain texts are neither checked nor reported.
  if (getNetworkKind() == KindNetworkStandby) return failed;

  failed |=
      check_IPv4Address(MessageText(IDS_NAME_DNS_SERVER), record_text(rec.dns).c_str(), 0, list, 0);
  const std::string host = record_text(rec.host);
  const std::string domain = record_text(rec.domain);
  const int hostFailed =
      check_AllowedChar(MessageText(IDS_NAME_HOST_NAME), host.c_str(),
                        MessageText(IDS_FMT_ALNUM_MINUS_UNDERSCORE), "-_", 0, list);
  const int domainFailed =
      check_DomainName(MessageText(IDS_NAME_DOMAIN_NAME), domain.c_str(), 0, list);
  failed |= hostFailed | domainFailed;
  // The limit covers both names together: 200 and 55 characters pass, 200 and 56 do not.
  if (hostFailed == 0 && domainFailed == 0 && host.size() + domain.size() > 255) {
    append_Message(list, MessageText(IDS_MSG_HOST_DOMAIN_TOO_LONG));
    failed = 1;
  }
  return failed;
}

int check_AccessLimitationInput(BmcNetPropRec rec, MessageList* list) {
  if (rec.filterType == 0) return 0;
  return check_IPv4AddressList(record_text(rec.addrList).c_str(), rec.filterType, list);
}

int check_NetworkIPv6Input(BmcNetIPv6PropRec rec, MessageList* list) {
  // A nonzero valid switches the whole check off; the fields are examined only when it is 0.
  if (rec.valid != 0) return 0;
  int failed = 0;
  if (rec.staticConfig == 1) {
    failed |= check_IPv6Address(MessageText(IDS_NAME_STATIC_ADDRESS),
                                record_text(rec.staticAddr).c_str(), 1, list);
    failed |= check_NumberRange(MessageText(IDS_NAME_PREFIX_LENGTH),
                                record_text(rec.prefix).c_str(), 0, 64, 1, list);
    failed |= check_IPv6Address(MessageText(IDS_NAME_GATEWAY_ADDRESS), record_text(rec.gw).c_str(),
                                1, list);
  }
  if (rec.dnsMode == 0) {
    failed |= check_IPv6Address(MessageText(IDS_NAME_DNS_SERVER_ADDRESS),
                                record_text(rec.dns).c_str(), 1, list);
  }
  return failed;
}

int check_NetworkServiceInput(BmcNetSrvcRec rec, MessageList* list) {
  struct Service {
    uint32_t off;
    std::string port;
    uint32_t name;
  };
  const Service services[] = {
      {rec.httpsValid, record_text(rec.https), IDS_NAME_HTTPS_PORT},
      {rec.httpValid, record_text(rec.http), IDS_NAME_HTTP_PORT},
      {rec.sshValid, record_text(rec.ssh), IDS_NAME_SSH_PORT},
  };
  int failed = 0;
  std::vector<int64_t> ports;
  for (const Service& service : services) {
    if (service.off != 0) continue;
    failed |= check_NumberRange(MessageText(service.name), service.port.c_str(), 1, 65535, 1, list);
    // Storing the value of a port that has just failed is harmless, because the function returns
    // before comparing. Comparing numbers instead of texts makes 443 and 0443 a conflict.
    ports.push_back(decimal_value(service.port.c_str()));
  }
  if (failed != 0) return 1;
  if (!has_equal_pair(ports)) return 0;
  append_Message(list, MessageText(IDS_MSG_PORT_CONFLICT));
  return 1;
}

int check_NetworkPropertyNoPilotDeviceInput(BmcNetPropRec rec, MessageList* list) {
  // The addresses count only when networkEnable is 0 and dhcpOff is 1; otherwise even malformed
  // texts pass.
  if (rec.networkEnable != 0 || rec.dhcpOff != 1) return 0;
  return check_static_addresses(rec, true, list);
}
