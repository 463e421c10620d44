/*
 * Turns the fields of a WMI exchange into bytes and back: Writer appends to one growing buffer,
 * Reader walks a buffer it does not own. Larger fields are built from the small ones, so both
 * sides must change together, field for field. Reader checks the bytes left through take() before
 * each advance, and a failure sticks: later reads consume nothing, so a caller can read a whole
 * message and ask ok() once.
 */
#include "platform/wmi_wire.h"

namespace platform::wmi::wire {

Writer& Writer::u8(uint8_t v) {
  out_.push_back(v);
  return *this;
}

Writer& Writer::u32(uint32_t v) {
  // Low byte first: 0x01020304 goes out as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

Writer& Writer::text(const std::string& s) {
  u32(static_cast<uint32_t>(s.size()));
  out_.insert(out_.end(), s.begin(), s.end());
  return *this;
}

Writer& Writer::variant(const Variant& v) {
  u8(static_cast<uint8_t>(v.type));
  switch (v.type) {
    case VarType::Text:
      text(v.text);
      break;
    case VarType::UI1:
    case VarType::I4:
    case VarType::UI4:
      u32(v.number);
      break;
    case VarType::ByteArray:
      // The signed bound travels as its bit pattern, -1 as 0xFFFFFFFF; Reader casts it back.
      u32(static_cast<uint32_t>(v.lower_bound));
      u32(static_cast<uint32_t>(v.bytes.size()));
      out_.insert(out_.end(), v.bytes.begin(), v.bytes.end());
      break;
    case VarType::Empty:
    case VarType::Null:
      break;
  }
  return *this;
}

Writer& Writer::properties(const Properties& p) {
  u32(static_cast<uint32_t>(p.size()));
  for (const auto& [name, value] : p) {
    text(name);
    variant(value);
  }
  return *this;
}

bool Reader::take(size_t n) {
  // Compares with the bytes left, since p_ + n could pass the buffer for a huge n.
  if (!ok_ || static_cast<size_t>(end_ - p_) < n) {
    ok_ = false;
    return false;
  }
  return true;
}

uint8_t Reader::u8() {
  if (!take(1)) return 0;
  return *p_++;
}

uint32_t Reader::u32() {
  if (!take(4)) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(*p_++) << (8 * i);
  return v;
}

std::string Reader::text() {
  const uint32_t n = u32();
  if (!take(n)) return {};
  std::string s(reinterpret_cast<const char*>(p_), n);
  p_ += n;
  return s;
}

Variant Reader::variant() {
  Variant v;
  const uint8_t type = u8();
  // Relies on ByteArray being the highest VarType; a type added above it would be refused here.
  if (type > static_cast<uint8_t>(VarType::ByteArray)) {
    ok_ = false;
    return v;
  }
  v.type = static_cast<VarType>(type);
  switch (v.type) {
    case VarType::Text:
      v.text = text();
      break;
    case VarType::UI1:
    case VarType::I4:
    case VarType::UI4:
      v.number = u32();
      break;
    case VarType::ByteArray: {
      v.lower_bound = static_cast<int32_t>(u32());
      const uint32_t n = u32();
      if (!take(n)) break;
      v.bytes.assign(p_, p_ + n);
      p_ += n;
      break;
    }
    case VarType::Empty:
    case VarType::Null:
      break;
  }
  return v;
}

Properties Reader::properties() {
  Properties p;
  const uint32_t n = u32();
  // The count comes from the data, so a failed read must end the loop too.
  for (uint32_t i = 0; i < n && ok_; ++i) {
    std::string name = text();
    Variant value = variant();
    // A pair cut short is dropped; a repeated name keeps its last value.
    if (ok_) p[name] = std::move(value);
  }
  return p;
}

}  // namespace platform::wmi::wire
