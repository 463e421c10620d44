#pragma once
// libBrastow: IPMI requests to the BMC (through the IPMI WMI provider or the IPMI driver),
// IPMB messages bridged through the BMC, SMBIOS driver requests and the LED status word.
#include <cstdint>

#include "platform/export.h"
#include "platform/wmi.h"
#include "protocol/control_codes.h"

// Results of ipmiAccess and smbiosAccess.
enum DeviceAccessResult : int {
  kDeviceAccessOk = 0,
  kDeviceAccessBadArgument = -1,
  kDeviceAccessNoDevice = -2,  // device not opened after its tries, or no WMI provider/instance
  kDeviceAccessRequestFailed = -3,
};

// Step codes of the WMI functions: the step that failed.
enum WmiStepError : int {
  kLocatorFailed = -10,
  kConnectFailed = -11,
  kGetObjectFailed = -12,
  kQueryFailed = -13,
  kGetMethodFailed = -16,
  kPutFailed = -17,
  kExecMethodFailed = -18,
  kResponseDataFailed = -19,
  kNextFailed = -20,
  kInstanceNameFailed = -21,
  kProxyBlanketFailed = -22,
};

// Driver control codes of "\\.\IPMIDEV".
inline constexpr uint32_t kIpmiIoctlDefault = protocol::kIpmiControlDefault;
inline constexpr uint32_t kIpmiIoctlModule0 = protocol::kIpmiControlModule0;
inline constexpr uint32_t kIpmiIoctlModule1 = protocol::kIpmiControlModule1;

extern "C" {

// Sends one IPMI request (byte 0 NetFn << 2 | LUN, byte 1 command, then data) and writes the
// response (NetFn/LUN, command, completion code, data) into out, at most outSize bytes, with
// its byte count in *outLen. The first call of the process chooses WMI or the driver for good.
HALWICK_EXPORT int ipmiAccess(uint32_t ioctl, const uint8_t* in, uint32_t inLen, uint8_t* out,
                              uint32_t outSize, uint32_t* outLen);

// One control request to "\\.\SMBIOS".
HALWICK_EXPORT int smbiosAccess(uint32_t ioctl, const uint8_t* in, uint32_t inLen, uint8_t* out,
                                uint32_t outSize, uint32_t* outLen);

// The status word of the availability-control driver, or -1.
HALWICK_EXPORT int getFtLedInfo();

// The WMI steps of one request; each returns 0 or its negative step code.
// searchMSIpmiDriver connects to root\WMI and keeps the Microsoft_IPMI class object.
HALWICK_EXPORT int searchMSIpmiDriver(platform::wmi::Services** services);
// The object path of the first Microsoft_IPMI instance, in a string freed with
// platform::wmi::free_string.
HALWICK_EXPORT int getInstanceName(platform::wmi::Services** services, char** path);
// Fills the kept in-parameters of RequestResponseEx from a request.
HALWICK_EXPORT int createParameter(const uint8_t* in, int inLen);
// Runs RequestResponseEx and reads ResponseData into *responseData.
HALWICK_EXPORT int executionIpmiCommand(platform::wmi::Variant* responseData,
                                        platform::wmi::Services** services, char* path);
// One request through WMI. *outLen holds the capacity of out on entry and the response's byte
// count on return. Returns 1 when the parameters cannot be made.
HALWICK_EXPORT int bmc_Access2(const uint8_t* in, int inLen, uint8_t* out, uint32_t* outLen,
                               platform::wmi::Services** services, char* path);
HALWICK_EXPORT int msIpmiAccess(const uint8_t* in, int inLen, uint8_t* out, uint32_t* outLen,
                                platform::wmi::Services** services, char* path);

// Wraps msg (an IPMI request for a controller on the IPMB) in a Send Message request to the BMC:
// 0 accepted, -1 transport failure or a reply too short to hold a completion code, -2 the BMC
// answered with a non-zero completion code.
HALWICK_EXPORT int ipmbAccess_SendMsg(const uint8_t* msg, int length, uint8_t rsSA,
                                      uint8_t channel);
// OEM message read: 0, 1 or -1.
HALWICK_EXPORT int ipmbAccess_ReadMsg(uint8_t p);
// OEM message clear: 0 or -1.
HALWICK_EXPORT int ipmbAccess_ClearMsg(uint8_t p);

}  // extern "C"
