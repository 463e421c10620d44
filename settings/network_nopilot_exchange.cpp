// The IPv4 settings of machines without the pilot device, read and written directly as LAN
// configuration parameters of one channel.
#include <arpa/inet.h>

#include "settings/engine_calls.h"
#include "settings/exchange_calls.h"
#include "settings/json_document.h"
#include "settings/record_values.h"
#include "settings/settings_exchange.h"

namespace {

bool dotted_ipv4(const char* text) {
  in_addr address{};
  return inet_pton(AF_INET, text, &address) == 1;
}

}  // namespace

using namespace settings;

int get_bmcNetPropNoPilotDevice(BmcNetPropRec* rec, uint8_t channel) {
  const ExchangeCalls& calls = exchange_engine();
  clear_record(*rec);
  if (int result = calls.get_LanConfigNetworkEnable(&rec->networkEnable, channel); result != 0) {
    return result;
  }
  if (int result = calls.get_LanConfigNetworkDhcp(&rec->dhcpOff, channel); result != 0) {
    return result;
  }
  if (int result = calls.get_LanConfigNetworkIpAddr(rec->ip, channel); result != 0) return result;
  if (int result = calls.get_LanConfigNetworkSubnetAddr(rec->mask, channel); result != 0) {
    return result;
  }
  return calls.get_LanConfigNetworkDefaultGatewayAddr(rec->gw, channel);
}

// Static addressing goes to the BMC only together with valid addresses: they are checked
// before any request, and when writing one of them fails the address source is put back.
int set_bmcNetPropNoPilotDevice(BmcNetPropRec* rec, uint8_t channel) {
  const ExchangeCalls& calls = exchange_engine();
  const bool to_static = rec->dhcpOff != 0;
  if (to_static && !(dotted_ipv4(rec->ip) && dotted_ipv4(rec->mask) && dotted_ipv4(rec->gw))) {
    put_log("set_bmcNetPropNoPilotDevice", __LINE__, "invalid IPv4 address");
    return -1;
  }
  return calls.withLanSetInProgress(channel, "set_bmcNetPropNoPilotDevice", [&] {
    uint32_t previous_static = 0;
    int result = calls.get_LanConfigNetworkDhcp(&previous_static, channel);
    if (result == 0) result = calls.set_LanConfigNetworkDhcp(&rec->dhcpOff, channel);
    if (result == 0 && to_static) {
      result = calls.set_LanConfigNetworkIpAddr(rec->ip, channel);
      if (result == 0) result = calls.set_LanConfigNetworkSubnetAddr(rec->mask, channel);
      if (result == 0) result = calls.set_LanConfigNetworkDefaultGatewayAddr(rec->gw, channel);
      if (result != 0 && previous_static == 0) {
        put_log("set_bmcNetPropNoPilotDevice", __LINE__,
                text_printf("address error ret=%d", result));
        calls.set_LanConfigNetworkDhcp(&previous_static, channel);
      }
    }
    return result;
  });
}
