#pragma once
// Pieces of libBrastow that its own files share (and its tests reach).
#include <cstdint>
#include <string>
#include <vector>

namespace brastow {

// Access log ("logs\BMC_Access.txt" under the installation folder named in the registry).
// The path is read again before each line, so a changed installation folder is followed; any
// thread may log.
void refresh_access_log_path();
std::string access_log_path();
void writeAccessLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The transport not yet chosen and no access-log path known, as a new process starts; for tests
// that run many cases in one process.
void reset_transport_choice_for_testing();
void reset_access_log_for_testing();

// Opens "\\.\name" and sends one control request, each with up to 3 tries 500 ms apart:
// 0, -2 (not opened) or -3 (no request succeeded).
int device_request(const char* name, uint32_t ioctl, const uint8_t* in, uint32_t inLen,
                   uint8_t* out, uint32_t outSize, uint32_t* outLen);

// Releases the class object and in-parameters kept between the WMI steps of a request. Each
// thread keeps its own, so requests of two threads never share them.
void release_wmi_request_objects();

// The Data in-parameter of RequestResponseEx: the request data, zeros up to a multiple of 4,
// then the five trailer words.
std::vector<uint8_t> request_data_parameter(const uint8_t* data, uint32_t n);
// The Microsoft_IPMI object path of an instance name.
std::string instance_object_path(const std::string& instance_name);

// The Send Message frame that carries msg to the controller rsSA on the given channel.
std::vector<uint8_t> send_message_frame(const uint8_t* msg, int length, uint8_t rsSA,
                                        uint8_t channel);

// The reply buffer of the IPMB functions and its byte count, written and read by one of them
// at a time.
inline constexpr uint32_t kOutputDataSize = 127;
extern uint8_t Work_BMC_OutputData[kOutputDataSize];
extern uint32_t Work_BMC_OutputDataCount;

}  // namespace brastow
