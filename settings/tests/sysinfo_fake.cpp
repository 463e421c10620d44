/*
 * Defines getProductName and getSerialNumber with C linkage, so that code calling them gets the
 * texts held in two global optionals.
 */
#include "settings/tests/sysinfo_fake.h"

#include <cstring>

#include "device/sysinfo/quillon.h"

namespace sysinfo_fake {

namespace {
constexpr const char* kProductName = "QX2000 M1";
constexpr const char* kSerialNumber = "SN0012345";
}  // namespace

std::optional<std::string> product_name = kProductName;
std::optional<std::string> serial_number = kSerialNumber;

void reset() {
  product_name = kProductName;
  serial_number = kSerialNumber;
}

namespace {

// Cuts a long text to fit and terminates it: a length of 5 turns "QX2000 M1" into "QX20". An empty
// optional, a null buffer or a length below 1 gives -1 and leaves the buffer alone.
int answer(const std::optional<std::string>& text, char* buffer, int length) {
  if (!text || buffer == nullptr || length <= 0) return -1;
  const size_t n = std::min(text->size(), static_cast<size_t>(length) - 1);
  std::memcpy(buffer, text->data(), n);
  buffer[n] = '\0';
  return 0;
}

}  // namespace
}  // namespace sysinfo_fake

extern "C" int getProductName(char* buffer, int length) {
  return sysinfo_fake::answer(sysinfo_fake::product_name, buffer, length);
}

extern "C" int getSerialNumber(char* buffer, int length) {
  return sysinfo_fake::answer(sysinfo_fake::serial_number, buffer, length);
}
