/*
 * Sends an IPMI request through a WMI class and lays the answer out as bytes. A caller connects
 * with searchMSIpmiDriver, takes the object path from getInstanceName and hands both to
 * msIpmiAccess, which has bmc_Access2 build the parameters, run the method and copy the reply. The
 * class object, the parameters and the completion code pass between these steps in thread-local
 * variables, so one request must stay on one thread. Its end releases both objects, so
 * searchMSIpmiDriver has to run again before the next request.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "device/ipmiaccess/brastow.h"
#include "device/ipmiaccess/brastow_internal.h"
#include "platform/wmi.h"
#include "protocol/ipmi.h"

namespace wmi = platform::wmi;

namespace brastow {
namespace {

constexpr const char* kClassName = "Microsoft_IPMI";
constexpr const char* kMethodName = "RequestResponseEx";
constexpr uint8_t kBmcAddress = 0x20;
// Follows the padded request data as five little-endian 32-bit words, 20 bytes in all; 10000000
// becomes 80 96 98 00.
constexpr uint32_t kDataTrailer[] = {1, 10000000, 10000000, 5000000, 30};

// Kept from searchMSIpmiDriver and createParameter to the end of executionIpmiCommand. A request
// runs on its caller's thread from its first step to its last, so each thread keeps its own:
// two threads' requests in flight never share them.
thread_local wmi::Object* g_class_object = nullptr;
thread_local wmi::Object* g_in_params = nullptr;
// The completion code of the last reply that carried one.
thread_local uint8_t g_completion_code = 0;

// Logs a failed step with its HRESULT as the 32-bit value it is, and returns its code.
int step_failed(int code, const char* call, wmi::HRESULT hr) {
  writeAccessLog("[ERROR] %s : %08x", call, static_cast<uint32_t>(hr));
  return code;
}

}  // namespace

// Called at the end of executionIpmiCommand, and by bmc_Access2 when createParameter fails and the
// method is never run. Without the second call a failed request would keep its objects.
void release_wmi_request_objects() {
  wmi::release(g_in_params);
  wmi::release(g_class_object);
}

// Pads the data with zeros to a multiple of four, then adds the trailer. With n = 5, (5 + 3) / 4 *
// 4 = 8, so the result has 8 + 20 = 28 bytes; with n = 0 it is the trailer alone.
std::vector<uint8_t> request_data_parameter(const uint8_t* data, uint32_t n) {
  const uint32_t padded = (n + 3) / 4 * 4;
  std::vector<uint8_t> bytes(data, data + n);
  bytes.resize(padded, 0);
  for (uint32_t word : kDataTrailer) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
  }
  return bytes;
}

std::string instance_object_path(const std::string& instance_name) {
  // Runs of backslashes between parts become one escaped backslash; outer ones are dropped.
  std::string escaped;
  size_t i = 0;
  while (i < instance_name.size()) {
    while (i < instance_name.size() && instance_name[i] == '\\') ++i;
    const size_t start = i;
    while (i < instance_name.size() && instance_name[i] != '\\') ++i;
    // Only trailing backslashes were left, so there is no further part and no separator may be
    // added.
    if (i == start) break;
    if (!escaped.empty()) escaped += "\\\\";
    escaped += instance_name.substr(start, i - start);
  }
  return std::string("\\\\.\\") + "root\\WMI" + ":" + kClassName + ".InstanceName=\"" + escaped +
         "\"";
}

}  // namespace brastow

using namespace brastow;

extern "C" {

// Returns 0 with *services connected and the class object kept for createParameter. If a step
// after the connection fails, *services is not released here, so that stays with the caller.
int searchMSIpmiDriver(wmi::Services** services) {
  if (services == nullptr) return kConnectFailed;
  wmi::co_initialize_security();  // already set by an earlier request: nothing to do

  wmi::Locator* locator = nullptr;
  wmi::HRESULT hr = wmi::create_locator(&locator);
  if (wmi::failed(hr)) return step_failed(kLocatorFailed, "CoCreateInstance()", hr);

  hr = locator->connect_server("root\\WMI", services);
  // Released before the result is checked, so that a failed connection does not leak the locator.
  wmi::release(locator);
  if (wmi::failed(hr)) return step_failed(kConnectFailed, "ConnectServer()", hr);

  // An earlier search on this thread may not have been followed by a request; its object would
  // leak when get_object stores the new one.
  wmi::release(g_class_object);
  hr = (*services)->get_object(kClassName, &g_class_object);
  if (wmi::failed(hr)) return step_failed(kGetObjectFailed, "GetObject()", hr);

  hr = wmi::co_set_proxy_blanket(*services);
  if (wmi::failed(hr)) return step_failed(kProxyBlanketFailed, "CoSetProxyBlanket()", hr);
  return 0;
}

// Addresses the first instance that the query returns. On success *path is a newly allocated
// string that passes to the caller; on failure it is not written.
int getInstanceName(wmi::Services** services, char** path) {
  if (services == nullptr || *services == nullptr || path == nullptr) return kQueryFailed;
  wmi::Enumerator* enumerator = nullptr;
  wmi::HRESULT hr =
      (*services)->exec_query("WQL", std::string("SELECT * FROM ") + kClassName, &enumerator);
  if (wmi::failed(hr)) return step_failed(kQueryFailed, "ExecQuery()", hr);

  wmi::Object* instance = nullptr;
  uint32_t returned = 0;
  // A timeout of -1 waits without limit for one instance.
  hr = enumerator->next(-1, 1, &instance, &returned);
  wmi::release(enumerator);
  // No instance at all is as much a failure as a failed step: there is nothing to address.
  if (wmi::failed(hr) || returned == 0) {
    wmi::release(instance);
    return step_failed(kNextFailed, "pEnumerator->Next()", hr);
  }

  wmi::Variant name;
  hr = instance->get("InstanceName", &name);
  wmi::release(instance);
  // A property that is present but null or of another type would leave no usable name, so it is
  // turned into a failure.
  if (!wmi::failed(hr) && name.type != wmi::VarType::Text) hr = wmi::hr::kTypeMismatch;
  if (wmi::failed(hr)) return step_failed(kInstanceNameFailed, "pClassInstance->Get()", hr);

  *path = wmi::alloc_string(instance_object_path(name.text));
  return 0;
}

// Fills the method's input from a raw request: byte 0 carries the NetFn, byte 1 is the command,
// the rest is data. For {0x18, 0x01} that is NetFn 06, command 01, RequestDataSize 0 and DataSize
// 20, the trailer alone.
int createParameter(const uint8_t* in, int inLen) {
  wmi::release(g_in_params);
  wmi::HRESULT hr = wmi::hr::kInvalidArg;
  if (g_class_object != nullptr) hr = g_class_object->get_method(kMethodName, &g_in_params);
  if (wmi::failed(hr)) return step_failed(kGetMethodFailed, "GetMethod()", hr);
  // A request shorter than its NetFn and command bytes cannot be sent.
  if (in == nullptr || inLen < 2)
    return step_failed(kPutFailed, "CreateParameter Put()", wmi::hr::kInvalidArg);

  const uint32_t n = static_cast<uint32_t>(inLen - 2);
  std::vector<uint8_t> data = request_data_parameter(in + 2, n);
  // Data must stay last: a braced list is evaluated in order, so data.size() is read before
  // std::move takes the vector's contents.
  const std::pair<const char*, wmi::Variant> params[] = {
      {"NetworkFunction", wmi::Variant::of_byte(static_cast<uint8_t>(protocol::netFnOf(in[0])))},
      {"Lun", wmi::Variant::of_byte(0)},
      {"ResponderAddress", wmi::Variant::of_byte(kBmcAddress)},
      {"Command", wmi::Variant::of_byte(in[1])},
      {"RequestDataSize", wmi::Variant::of_int32(static_cast<int32_t>(n))},
      {"DataSize", wmi::Variant::of_int32(static_cast<int32_t>(data.size()))},
      {"Data", wmi::Variant::of_bytes(std::move(data))},
  };
  for (const auto& [name, value] : params) {
    hr = g_in_params->put(name, value);
    if (wmi::failed(hr)) return step_failed(kPutFailed, "CreateParameter Put()", hr);
  }
  return 0;
}

int executionIpmiCommand(wmi::Variant* responseData, wmi::Services** services, char* path) {
  wmi::Object* out_params = nullptr;
  int result = 0;
  // Missing arguments keep this error and take the same path as a failed call, so the request
  // objects are released in that case too.
  wmi::HRESULT hr = wmi::hr::kInvalidArg;
  if (services != nullptr && *services != nullptr && path != nullptr && responseData != nullptr) {
    hr = (*services)->exec_method(path, kMethodName, g_in_params, &out_params);
  }
  if (wmi::failed(hr)) {
    result = step_failed(kExecMethodFailed, "ExecMethod()", hr);
  } else {
    wmi::Variant code;
    if (!wmi::failed(out_params->get("CompletionCode", &code))) {
      g_completion_code = static_cast<uint8_t>(code.number);
    }
    hr = out_params->get("ResponseData", responseData);
    if (wmi::failed(hr)) result = step_failed(kResponseDataFailed, "ExecMethod Get()", hr);
  }
  release_wmi_request_objects();
  wmi::release(out_params);
  return result;
}

// On entry *outLen is the size of out, and on return the bytes stored. An answer that does not fit
// still fills the buffer but gives kDeviceAccessRequestFailed.
int bmc_Access2(const uint8_t* in, int inLen, uint8_t* out, uint32_t* outLen,
                wmi::Services** services, char* path) {
  if (createParameter(in, inLen) != 0) {
    release_wmi_request_objects();
    return 1;
  }
  wmi::Variant response;
  const int status = executionIpmiCommand(&response, services, path);
  if (status != 0) return status;
  if (response.type != wmi::VarType::ByteArray) {
    return step_failed(kResponseDataFailed, "ExecMethod Get()", wmi::hr::kTypeMismatch);
  }
  if (out == nullptr || outLen == nullptr) return kDeviceAccessBadArgument;

  // Never write past the caller's buffer: a longer reply is cut and the request fails.
  const uint32_t capacity = *outLen;
  const uint32_t count = static_cast<uint32_t>(response.bytes.size()) + 2;
  auto put = [&](uint32_t at, uint8_t value) {
    if (at < capacity) out[at] = value;
  };
  put(0, in[0]);
  put(1, in[1]);
  for (uint32_t k = 0; k < response.bytes.size(); ++k) put(2 + k, response.bytes[k]);
  // Replaces the first ResponseData byte, which the loop stored at index 2. For ResponseData 00 20
  // 01 the count is 5: the request's first two bytes, the completion code, 20 and 01.
  put(2, g_completion_code);
  if (count > capacity) {
    writeAccessLog("[ERROR] answer of %u bytes does not fit a %u-byte buffer", count, capacity);
    *outLen = capacity;
    return kDeviceAccessRequestFailed;
  }
  *outLen = count;
  return 0;
}

int msIpmiAccess(const uint8_t* in, int inLen, uint8_t* out, uint32_t* outLen,
                 wmi::Services** services, char* path) {
  return bmc_Access2(in, inLen, out, outLen, services, path);
}

}  // extern "C"
