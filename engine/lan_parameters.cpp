/*
 * Reads and writes a channel's LAN configuration parameters, turning the texts and switches of its
 * callers into parameter bytes and back. The exported functions log their entry and reach
 * readParameter or writeParameter, mostly through small helpers, with lanParameters naming the
 * channel. The address, switch and alert getters write their outputs only after a successful read.
 * The setters do not call withLanSetInProgress themselves: a caller that wants several changes in
 * one bracket passes them to it as a function.
 */
#include "engine/lan_parameters.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/engine_log.h"
#include "engine/set_in_progress.h"

using engine::lanParameters;
using engine::readParameter;
using engine::writeParameter;

namespace {

// "%d.%d.%d.%d" into a 16-byte buffer; the longest address fits.
void putDotted(char* text, const uint8_t address[4]) {
  std::snprintf(text, engine::kAddressTextSize, "%d.%d.%d.%d", address[0], address[1], address[2],
                address[3]);
}

// The platform's dotted-address parser; it cannot tell 255.255.255.255 from an error, so that
// address is refused too.
int parseDotted(const char* function, const char* text, uint8_t address[4]) {
  const in_addr_t parsed = text ? inet_addr(text) : INADDR_NONE;
  if (parsed == INADDR_NONE) {
    engine::putLogf(function, __LINE__, "Failed to inet_addr.");
    return -1;
  }
  std::memcpy(address, &parsed, 4);  // network order: the order of the text
  return 0;
}

int readByte(uint8_t parameter, uint8_t channel, uint8_t* value) {
  return readParameter(lanParameters(channel), parameter, 0, 0, value, 1);
}

// The buffer must hold kAddressTextSize bytes; it is left untouched when the read fails.
int getAddress(uint8_t parameter, char* text, uint8_t channel) {
  uint8_t address[4] = {};
  if (readParameter(lanParameters(channel), parameter, 0, 0, address, sizeof address) != 0) {
    return -1;
  }
  putDotted(text, address);
  return 0;
}

// The text is parsed before anything is sent, so a bad address leaves the BMC's setting as it was.
int setAddress(const char* function, uint8_t parameter, const char* text, uint8_t channel) {
  uint8_t address[4] = {};
  if (parseDotted(function, text, address) != 0) return -1;
  return writeParameter(lanParameters(channel), parameter, address, sizeof address);
}

// A decimal text within [low, high]; false for anything else.
bool parseNumber(const char* text, int low, int high, int* value) {
  if (!text) return false;
  const std::string_view view(text);
  int parsed = 0;
  // from_chars skips no spaces and takes no plus sign, and the end test refuses trailing
  // characters: "5 " and "+5" fail, "05" gives 5. An empty text is an error too.
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), parsed);
  if (error != std::errc() || end != view.data() + view.size()) return false;
  if (parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

// The array is in the parameter's byte order. The timeout must already be seconds - 1, and ranges
// are the caller's concern.
int setDestinationType(uint8_t channel, uint8_t destination, uint8_t type, uint8_t timeout,
                       uint8_t retries) {
  const uint8_t data[4] = {destination, type, timeout, retries};
  return writeParameter(lanParameters(channel), engine::kLanDestinationType, data, sizeof data);
}

}  // namespace

int get_LanConfigProgress(uint8_t* progress, uint8_t channel) {
  ENGINE_LOG("***** get_LanConfigProgress() *****");
  return engine::waitForSetComplete(lanParameters(channel), "get_LanConfigProgress", "LAN",
                                    progress);
}

// Writes the value unchecked: 0 is set complete, 1 set in progress and 2 commit write.
int set_LanConfigProgress(uint8_t value, uint8_t channel) {
  ENGINE_LOG("***** set_LanConfigProgress() *****");
  return writeParameter(lanParameters(channel), engine::kSetInProgressParameter, &value, 1);
}

namespace engine {

int withLanSetInProgress(uint8_t channel, const char* function,
                         const std::function<int()>& change) {
  return withCallerSetInProgress(lanParameters(channel), function, "LAN", change);
}

}  // namespace engine

int get_LanConfigNetworkIpAddr(char* text, uint8_t channel) {
  ENGINE_LOG("***** get_LanConfigNetworkIpAddr() *****");
  return getAddress(engine::kLanIpAddress, text, channel);
}

int get_LanConfigNetworkSubnetAddr(char* text, uint8_t channel) {
  ENGINE_LOG("***** get_LanConfigNetworkSubnetAddr() *****");
  return getAddress(engine::kLanSubnetMask, text, channel);
}

int get_LanConfigNetworkDefaultGatewayAddr(char* text, uint8_t channel) {
  ENGINE_LOG("***** get_LanConfigNetworkDefaultGatewayAddr() *****");
  return getAddress(engine::kLanDefaultGateway, text, channel);
}

int set_LanConfigNetworkIpAddr(const char* text, uint8_t channel) {
  ENGINE_LOG("***** set_LanConfigNetworkIpAddr() *****");
  return setAddress("set_LanConfigNetworkIpAddr", engine::kLanIpAddress, text, channel);
}

int set_LanConfigNetworkSubnetAddr(const char* text, uint8_t channel) {
  ENGINE_LOG("***** set_LanConfigNetworkSubnetAddr() *****");
  return setAddress("set_LanConfigNetworkSubnetAddr", engine::kLanSubnetMask, text, channel);
}

int set_LanConfigNetworkDefaultGatewayAddr(const char* text, uint8_t channel) {
  ENGINE_LOG("***** set_LanConfigNetworkDefaultGatewayAddr() *****");
  return setAddress("set_LanConfigNetworkDefaultGatewayAddr", engine::kLanDefaultGateway, text,
                    channel);
}

// The switch is 0 for DHCP and 1 for any other address source, not just a static one.
int get_LanConfigNetworkDhcp(uint32_t* staticSwitch, uint8_t channel) {
  ENGINE_LOG("***** get_LanConfigNetworkDhcp() *****");
  uint8_t source = 0;
  if (readByte(engine::kLanIpAddressSource, channel, &source) != 0) return -1;
  *staticSwitch = source == engine::kAddressSourceDhcp ? 0 : 1;
  return 0;
}

// Any nonzero switch selects static, and 0 selects DHCP.
int set_LanConfigNetworkDhcp(const uint32_t* staticSwitch, uint8_t channel) {
  ENGINE_LOG("***** set_LanConfigNetworkDhcp() *****");
  const uint8_t source =
      *staticSwitch != 0 ? engine::kAddressSourceStatic : engine::kAddressSourceDhcp;
  return writeParameter(lanParameters(channel), engine::kLanIpAddressSource, &source, 1);
}

// Only the value 1 reads as enabled; any other byte gives 0.
int get_LanConfigNetworkEnable(uint32_t* enabled, uint8_t channel) {
  ENGINE_LOG("***** get_LanConfigNetworkEnable() *****");
  uint8_t value = 0;
  if (readByte(engine::kLanNetworkEnable, channel, &value) != 0) return -1;
  *enabled = value == 1 ? 1 : 0;
  return 0;
}

int get_LanConfigAlertDestType(uint32_t* ackOff, char* timeout, char* retries, uint8_t channel,
                               uint8_t destination) {
  ENGINE_LOG("***** get_LanConfigAlertDestType() *****");
  uint8_t data[4] = {};  // destination, type, timeout - 1, retries
  if (readParameter(lanParameters(channel), engine::kLanDestinationType, destination, 0, data,
                    sizeof data) != 0) {
    return -1;
  }
  // The texts go into 3- and 2-byte fields: a value they cannot hold is not cut.
  const int seconds = data[2] + 1;
  // Tested before any output is written, so the caller gets all three values or none. A stored 29
  // reads as "30"; a stored 99 would need "100" and is refused.
  if (seconds > 99 || data[3] > 9) {
    ENGINE_LOG("Alert destination value out of range : %d %d", seconds, data[3]);
    return -1;
  }
  *ackOff = (data[1] & engine::kDestinationAcknowledged) ? 0 : 1;
  std::snprintf(timeout, engine::kTimeoutTextSize, "%d", seconds);
  retries[0] = static_cast<char>('0' + data[3]);
  retries[1] = '\0';
  return 0;
}

// Applies one setting to all the channel's numbered destinations. Both texts are checked before
// the first request; "30" is sent as 29 and "256" as 255, the most a byte holds.
int set_LanConfigAlertDestType(const uint32_t* ackOff, const char* timeout, const char* retries,
                               uint8_t channel) {
  ENGINE_LOG("***** set_LanConfigAlertDestType() *****");
  int seconds = 0;
  int count = 0;
  // The timeout travels as seconds - 1 in a byte, the retry count in 3 bits.
  if (!parseNumber(timeout, 1, 256, &seconds) ||
      !parseNumber(retries, 0, engine::kDestinationRetriesMost, &count)) {
    ENGINE_LOG("Invalid alert destination value");
    return -1;
  }
  uint8_t destinations = 0;
  if (readByte(engine::kLanDestinationCount, channel, &destinations) != 0) return -1;
  // The count is in the low 4 bits: 0x04 means destinations 1 to 4. With none there is nothing to
  // set, which is reported as a failure.
  destinations &= 0x0F;
  if (destinations == 0) return -1;
  // The switch is inverted: 0 asks for acknowledged alerts.
  const uint8_t type = *ackOff == 0 ? engine::kDestinationAcknowledged : 0x00;
  // Starts at 1 because selector 0 is the volatile destination. The first failure stops the loop,
  // and destinations already written keep their new values.
  for (uint8_t destination = 1; destination <= destinations; ++destination) {
    if (setDestinationType(channel, destination, type, static_cast<uint8_t>(seconds - 1),
                           static_cast<uint8_t>(count)) != 0) {
      return -1;
    }
  }
  return 0;
}

// The destination number is the set selector of the read; the address starts after three leading
// bytes.
int get_LanConfigIpAddr(uint8_t destination, uint8_t channel, char* text) {
  ENGINE_LOG("***** get_LanConfigIpAddr() *****");
  uint8_t data[7] = {};  // destination, format, gateway selector, address
  if (readParameter(lanParameters(channel), engine::kLanDestinationAddress, destination, 0, data,
                    sizeof data) != 0) {
    return -1;
  }
  putDotted(text, data + 3);
  return 0;
}

// Works on the fixed channel kNoPilotAlertChannel. The zeros mean an unacknowledged alert, a
// timeout byte of 0 (one second) and no retries.
int set_LanConfigDstTypeMc(uint8_t destination) {
  ENGINE_LOG("***** set_LanConfigDstTypeMc() *****");
  return setDestinationType(engine::kNoPilotAlertChannel, destination, 0, 0, 0);
}

int set_LanConfigDstAddrMc(uint8_t destination, const char* text) {
  ENGINE_LOG("***** set_LanConfigDstAddrMc() *****");
  // The 13 bytes are destination, format, gateway selector, 4 of address and 6 of MAC; the
  // initializer zeroes all after the first, and the address fills bytes 3 to 6.
  uint8_t data[13] = {destination};  // format 0, gateway selector 0, address, MAC zero
  if (parseDotted("set_LanConfigDstAddrMc", text, data + 3) != 0) return -1;
  return writeParameter(lanParameters(engine::kNoPilotAlertChannel), engine::kLanDestinationAddress,
                        data, sizeof data);
}
