#pragma once
// The encoding shared by the WMI client and its provider (internal to the platform library).
//
// Request: control code kCodeBase | step, input = the step's fields in order.
// Reply:   output = HRESULT (int32, little-endian), then the step's results when it is kOk
//          (kFalse for Next carries no instance).
//
//   CreateLocator    ->                                   | -
//   ConnectServer    ns                                   | -
//   GetObject        ns, class                            | properties
//   ExecQuery        ns, language, query                  | -
//   Next             ns, query, index(u32)                | class, properties
//   Get              ns, class, name                      | -
//   GetMethod        ns, class, method                    | properties (the in-parameters)
//   Put              ns, class, name, variant             | -
//   ExecMethod       ns, path, method, properties         | properties (the out-parameters)
//   SetProxyBlanket  ns                                   | -
//
// text: u32 length + bytes; variant: u8 type, then text | u32 number | i32 lower bound +
// u32 count + bytes; properties: u32 count + (text name, variant) each.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wmi.h"

namespace platform::wmi::wire {

inline constexpr uint32_t kCodeBase = 0x574D0000;
inline constexpr uint32_t kMaxReply = 1u << 16;

class Writer {
 public:
  Writer& u8(uint8_t v);
  Writer& u32(uint32_t v);
  Writer& text(const std::string& s);
  Writer& variant(const Variant& v);
  Writer& properties(const Properties& p);
  const std::vector<uint8_t>& bytes() const { return out_; }

 private:
  std::vector<uint8_t> out_;
};

// Reads fields in order; any read past the end or malformed field leaves ok() false.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  uint8_t u8();
  uint32_t u32();
  std::string text();
  Variant variant();
  Properties properties();
  bool ok() const { return ok_; }

 private:
  bool take(size_t n);
  const uint8_t* p_;
  const uint8_t* end_;
  bool ok_ = true;
};

}  // namespace platform::wmi::wire
