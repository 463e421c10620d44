/*
 * Carries a request to the BMC through WMI or through the IPMI driver, and requests to two other
 * drivers straight to their devices. The first ipmiAccess with usable arguments probes for the WMI
 * provider, and the result held in g_use_wmi steers the later ones. A WMI request connects afresh
 * and releases what it obtained, while a driver request opens the device, retries and closes it.
 */
#include <atomic>
#include <cstring>
#include <mutex>

#include "device/ipmiaccess/brastow.h"
#include "device/ipmiaccess/brastow_internal.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/fork_safe_mutex.h"
#include "platform/wmi.h"

namespace brastow {
namespace {

constexpr int kTries = 3;
constexpr uint32_t kRetryWaitMs = 500;
constexpr uint32_t kFtLedIoctl = 0x801060D8;

// The transport choice: made by the first ipmiAccess of the process, never changed. First calls
// of two threads at once probe once; the other waits for the choice.
platform::ForkSafeMutex g_probe_mutex(platform::ForkSafeMutex::Held::AcrossRequests);
std::atomic<bool> g_probe_done{false};
// A plain bool suffices: readers look at it only after an acquire load of g_probe_done or under
// g_probe_mutex.
bool g_use_wmi = false;  // written before g_probe_done is set

// Runs just the first WMI step; success means that the Microsoft_IPMI class object was found. COM
// objects must go before co_uninitialize, hence the order of the releases.
void probe_transport() {
  platform::wmi::co_initialize();
  platform::wmi::Services* services = nullptr;
  const int found = searchMSIpmiDriver(&services);
  g_use_wmi = found == 0;
  release_wmi_request_objects();
  platform::wmi::release(services);
  platform::wmi::co_uninitialize();
}

bool use_wmi() {
  if (!g_probe_done.load(std::memory_order_acquire)) {
    std::lock_guard lock(g_probe_mutex);
    // Checked again under the lock, since another thread may have finished the probe while this
    // one waited.
    if (!g_probe_done.load(std::memory_order_relaxed)) {
      probe_transport();
      g_probe_done.store(true, std::memory_order_release);
    }
  }
  return g_use_wmi;
}

}  // namespace

// No request may be running meanwhile, because use_wmi reads g_use_wmi without the lock.
void reset_transport_choice_for_testing() {
  std::lock_guard lock(g_probe_mutex);
  g_use_wmi = false;
  g_probe_done.store(false, std::memory_order_release);
}

namespace {

int wmi_request(const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t outSize,
                uint32_t* outLen) {
  platform::wmi::co_initialize();
  platform::wmi::Services* services = nullptr;
  char* path = nullptr;
  int result = kDeviceAccessNoDevice;
  if (searchMSIpmiDriver(&services) == 0 && getInstanceName(&services, &path) == 0) {
    uint32_t count = outSize;
    const int status = msIpmiAccess(in, static_cast<int>(inLen), out, &count, &services, path);
    // -3 also comes with a count: a 10-byte answer to a 5-byte buffer leaves 5 bytes and *outLen
    // 5. The step codes, -10 and below, leave *outLen alone.
    if (status == 0 || status == kDeviceAccessRequestFailed) *outLen = count;
    result = status == 0 ? kDeviceAccessOk : kDeviceAccessRequestFailed;
  }
  release_wmi_request_objects();
  platform::wmi::release(services);
  platform::wmi::co_uninitialize();
  platform::wmi::free_string(path);
  return result;
}

}  // namespace

int device_request(const char* name, uint32_t ioctl, const uint8_t* in, uint32_t inLen,
                   uint8_t* out, uint32_t outSize, uint32_t* outLen) {
  platform::device::Handle device;
  // The wait follows the last failed open too, so an absent device costs 3 * 500 = 1500 ms.
  for (int i = 0; i < kTries && !device.valid(); ++i) {
    device = platform::device::open(name);
    if (!device.valid()) platform::clock::sleep_ms(kRetryWaitMs);
  }
  if (!device.valid()) return kDeviceAccessNoDevice;

  bool sent = false;
  // The opened handle is kept for these tries; *outLen is written only on success.
  for (int i = 0; i < kTries && !sent; ++i) {
    uint32_t returned = 0;
    sent = device.ioctl(ioctl, in, inLen, out, outSize, &returned);
    if (sent) {
      *outLen = returned;
    } else {
      platform::clock::sleep_ms(kRetryWaitMs);
    }
  }
  device.close();
  return sent ? kDeviceAccessOk : kDeviceAccessRequestFailed;
}

}  // namespace brastow

extern "C" {

int ipmiAccess(uint32_t ioctl, const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t outSize,
               uint32_t* outLen) {
  if (in == nullptr || out == nullptr || outLen == nullptr || inLen == 0 || outSize == 0) {
    return kDeviceAccessBadArgument;
  }
  if (brastow::use_wmi()) return brastow::wmi_request(in, inLen, out, outSize, outLen);
  return brastow::device_request("IPMIDEV", ioctl, in, inLen, out, outSize, outLen);
}

int smbiosAccess(uint32_t ioctl, const uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t outSize,
                 uint32_t* outLen) {
  if (in == nullptr || out == nullptr || outLen == nullptr || inLen == 0 || outSize == 0) {
    return kDeviceAccessBadArgument;
  }
  return brastow::device_request("SMBIOS", ioctl, in, inLen, out, outSize, outLen);
}

// Makes a single attempt with no wait, unlike device_request.
int getFtLedInfo() {
  platform::device::Handle device = platform::device::open("KORCTRL");
  if (!device.valid()) return -1;
  uint8_t request[8] = {};
  uint8_t status[8] = {};
  uint32_t returned = 0;
  const bool sent =
      device.ioctl(brastow::kFtLedIoctl, request, sizeof request, status, sizeof status, &returned);
  device.close();
  // A reply too short to hold the status word is no status.
  if (!sent || returned < sizeof(int32_t)) return -1;
  int32_t word = 0;
  std::memcpy(&word, status, sizeof word);
  return word;
}

}  // extern "C"
