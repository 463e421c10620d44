/*
 * Reads the BIOS version, serial number, product name and product type through WMI. Each reader
 * puts a ComSession on its stack, connects to the CIMV2 namespace, runs a WQL query and steps
 * through the instances; leaving the function releases everything, on early returns too. The text
 * readers share read_text and pass it their query, property and error code. They return 0 or an
 * error code, while getProductType returns the number itself on success.
 */
#include <algorithm>
#include <cstring>

#include "device/sysinfo/quillon_internal.h"
#include "platform/wmi.h"

namespace wmi = platform::wmi;

namespace quillon {
namespace {

constexpr const char* kBiosPhrase = "BIOS Version ";

// One COM use on the calling thread: initialised on construction, released with its objects.
struct ComSession {
  // Null until connect() and query() fill them in this order, each obtained through the one
  // before.
  wmi::Locator* locator = nullptr;
  wmi::Services* services = nullptr;
  wmi::Enumerator* enumerator = nullptr;

  ComSession() {
    wmi::co_initialize();
    wmi::co_initialize_security();  // already set by an earlier call: nothing to do
  }
  // The interfaces go in reverse order of creation and before co_uninitialize(), as COM objects
  // must not be used once the thread has left COM.
  ~ComSession() {
    wmi::release(enumerator);
    wmi::release(services);
    wmi::release(locator);
    wmi::co_uninitialize();
  }
  // A copy would release the same interfaces and uninitialise COM a second time.
  ComSession(const ComSession&) = delete;
  ComSession& operator=(const ComSession&) = delete;

  int connect(const char* name_space) {
    if (wmi::failed(wmi::create_locator(&locator))) return kLocatorFailed;
    if (wmi::failed(locator->connect_server(name_space, &services))) return kConnectFailed;
    return 0;
  }
  // Needs a successful connect() first, because services is dereferenced here.
  int query(const char* text) {
    return wmi::failed(services->exec_query("WQL", text, &enumerator)) ? kQueryFailed : 0;
  }
  // The next instance, or null at the end.
  wmi::Object* next() {
    // Asks for one instance without a time limit (-1). A failed step gives null just like the end
    // of the set. The caller owns the instance returned and has to release it.
    wmi::Object* instance = nullptr;
    uint32_t returned = 0;
    if (wmi::failed(enumerator->next(-1, 1, &instance, &returned)) || returned == 0) {
      wmi::release(instance);
      return nullptr;
    }
    return instance;
  }
};

// Reads a text property of every instance of a query into buffer; the last instance wins.
int read_text(const char* name_space, const char* query, const char* property, int property_failed,
              char* buffer, int length, bool drop_bios_phrase) {
  // A query without instances returns 0 and leaves buffer as the caller passed it.
  ComSession com;
  int status = com.connect(name_space);
  if (status == 0) status = com.query(query);
  while (status == 0) {
    wmi::Object* instance = com.next();
    if (instance == nullptr) break;
    wmi::Variant value;
    const wmi::HRESULT hr = instance->get(property, &value);
    // Released before the checks, so neither way out of the loop leaves it behind.
    wmi::release(instance);
    if (wmi::failed(hr) || value.type != wmi::VarType::Text) {
      status = property_failed;
      break;
    }
    std::string text = value.text;
    if (drop_bios_phrase && text.find(kBiosPhrase) != std::string::npos) {
      text.erase(0, std::strlen(kBiosPhrase));
    }
    // Clears what a longer text of an earlier instance left behind the new one.
    std::memset(buffer, 0, static_cast<size_t>(length));
    copy_text(buffer, length, text);
  }
  return status;
}

}  // namespace

void copy_text(char* buffer, int length, const std::string& text) {
  if (buffer == nullptr || length <= 0) return;
  // One byte is kept for the terminator. A cut must not split a UTF-8 character, so n steps back
  // over continuation bytes: "a\xC3\xA9" with length 3 starts at n = 2, finds A9 there, and copies
  // only "a".
  size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Only the version asks for kBiosPhrase to be dropped; a serial number is passed on as it came.
int getWin32_BIOS(char* buffer, int length, BiosProperty property) {
  const bool version = property == BiosProperty::Version;
  return read_text("\\\\.\\ROOT\\CIMV2", "Select * From Win32_BIOS",
                   version ? "SMBIOSBIOSVersion" : "SerialNumber",
                   version ? kBiosVersionFailed : kSerialNumberFailed, buffer, length, version);
}

int getWin32_ComputerSystemProduct(char* buffer, int length) {
  return read_text("\\\\.\\ROOT\\CIMV2", "Select * From Win32_ComputerSystemProduct", "Name",
                   kProductNameFailed, buffer, length, false);
}

int getProductType() {
  ComSession com;
  int status = com.connect("root\\CIMV2");
  if (status != 0) return status;
  wmi::Object* class_object = nullptr;
  // Only a probe that the class can be reached, with its own error code; the object itself is not
  // used.
  const wmi::HRESULT hr = com.services->get_object("Win32_OperatingSystem", &class_object);
  wmi::release(class_object);
  if (wmi::failed(hr)) return kGetObjectFailed;
  status = com.query("SELECT * FROM Win32_OperatingSystem");
  if (status != 0) return status;
  // Stands when the query has no instances; otherwise the last instance wins, and a single
  // unreadable one fails the whole call.
  int product_type = kProductTypeFailed;
  while (wmi::Object* instance = com.next()) {
    wmi::Variant value;
    const wmi::HRESULT got = instance->get("ProductType", &value);
    wmi::release(instance);
    const bool number = value.type == wmi::VarType::UI4 || value.type == wmi::VarType::I4 ||
                        value.type == wmi::VarType::UI1;
    if (wmi::failed(got) || !number) return kProductTypeFailed;
    product_type = static_cast<int>(value.number);
  }
  return product_type;
}

}  // namespace quillon
