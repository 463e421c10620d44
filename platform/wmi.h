#pragma once
// Stand-in for WMI reached through COM: per-thread initialisation, process security, the
// locator, services of a namespace, class objects, WQL queries with forward-only enumeration,
// instance properties, method parameters and calls, variants and HRESULT codes.
//
// The client side below talks to a provider served as the device "WMI" (in process, or by the
// simulator over its socket); the provider side is in platform/wmi_provider.h. Every step that
// can fail on Windows is one exchange with the provider, so a provider can fail any of them.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform::wmi {

using HRESULT = int32_t;

// The codes the system meets. Values are those a Windows caller would see.
namespace hr {
inline constexpr HRESULT kOk = 0;
inline constexpr HRESULT kFalse = 1;  // enumeration ended
inline constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x800401F0);  // COM not initialised
inline constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT kTooLate = static_cast<HRESULT>(0x80010119);  // security set already
inline constexpr HRESULT kWbemFailed = static_cast<HRESULT>(0x80041001);
inline constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80041002);
inline constexpr HRESULT kInvalidNamespace = static_cast<HRESULT>(0x8004100E);
inline constexpr HRESULT kInvalidClass = static_cast<HRESULT>(0x80041010);
inline constexpr HRESULT kInvalidQueryType = static_cast<HRESULT>(0x80041011);
inline constexpr HRESULT kInvalidQuery = static_cast<HRESULT>(0x80041017);
inline constexpr HRESULT kTransportFailure = static_cast<HRESULT>(0x80041015);
inline constexpr HRESULT kInvalidMethod = static_cast<HRESULT>(0x80041055);
inline constexpr HRESULT kTypeMismatch = static_cast<HRESULT>(0x80041005);
}  // namespace hr

inline bool failed(HRESULT h) { return h < 0; }

enum class VarType : uint8_t {
  Empty = 0,
  Null = 1,
  Text = 2,
  UI1 = 3,
  I4 = 4,
  UI4 = 5,
  ByteArray = 6
};

// A VARIANT: text, one byte, 32-bit integers, or a one-dimensional byte array whose first
// element has index lower_bound.
struct HALWICK_EXPORT Variant {
  VarType type = VarType::Empty;
  std::string text;
  uint32_t number = 0;  // UI1, I4 (as its bits) and UI4
  std::vector<uint8_t> bytes;
  int32_t lower_bound = 0;

  static Variant of_text(std::string s);
  static Variant of_byte(uint8_t v);
  static Variant of_int32(int32_t v);
  static Variant of_uint32(uint32_t v);
  static Variant of_bytes(std::vector<uint8_t> v, int32_t lower_bound = 0);
  static Variant null();

  int32_t as_int32() const { return static_cast<int32_t>(number); }
  // Index of the last element (lower_bound - 1 for an empty array).
  int32_t upper_bound() const { return lower_bound + static_cast<int32_t>(bytes.size()) - 1; }
  void clear() { *this = Variant{}; }
  bool operator==(const Variant&) const = default;
};

// Named values of an instance or of a method's parameters.
using Properties = std::map<std::string, Variant>;

// COM reference counting: objects start with one reference; release() drops one.
class HALWICK_EXPORT Unknown {
 public:
  void add_ref();
  void release();

 protected:
  Unknown() = default;
  virtual ~Unknown();

 private:
  std::atomic<int> refs_{1};
};

struct Channel;

// A class object, an instance, or a parameters object.
class HALWICK_EXPORT Object : public Unknown {
 public:
  HRESULT get(const std::string& name, Variant* value);
  HRESULT put(const std::string& name, const Variant& value);
  // The in-parameters object of a method of this class object (null out when it has none).
  HRESULT get_method(const std::string& method, Object** in_params);
  const std::string& class_name() const { return class_; }
  const Properties& properties() const { return props_; }

 private:
  friend class Services;
  friend class Enumerator;
  ~Object() override;
  Object(std::shared_ptr<Channel> ch, std::string ns, std::string cls, Properties props);
  std::shared_ptr<Channel> ch_;
  std::string ns_;
  std::string class_;
  Properties props_;
};

// A forward-only enumeration of a query's instances.
class HALWICK_EXPORT Enumerator : public Unknown {
 public:
  // Takes the next instance: kOk with *returned 1, or kFalse with *returned 0 at the end.
  // Only one instance per call is supported (count must be 1).
  HRESULT next(int32_t timeout, uint32_t count, Object** out, uint32_t* returned);

 private:
  friend class Services;
  ~Enumerator() override;
  Enumerator(std::shared_ptr<Channel> ch, std::string ns, std::string query);
  std::shared_ptr<Channel> ch_;
  std::string ns_;
  std::string query_;
  uint32_t index_ = 0;
};

// The services of one namespace.
class HALWICK_EXPORT Services : public Unknown {
 public:
  HRESULT get_object(const std::string& class_name, Object** out);
  // language must be "WQL"; only "SELECT * FROM <class>" is understood.
  HRESULT exec_query(const std::string& language, const std::string& query, Enumerator** out);
  HRESULT exec_method(const std::string& object_path, const std::string& method, Object* in_params,
                      Object** out_params);
  const std::string& name_space() const { return ns_; }

 private:
  friend class Locator;
  friend HALWICK_EXPORT HRESULT co_set_proxy_blanket(Services* services);
  ~Services() override;
  Services(std::shared_ptr<Channel> ch, std::string ns);
  std::shared_ptr<Channel> ch_;
  std::string ns_;
};

class HALWICK_EXPORT Locator : public Unknown {
 public:
  // Connects as the current user. Namespaces may be given as "root\WMI" or "\\.\ROOT\CIMV2".
  HRESULT connect_server(const std::string& name_space, Services** out);

 private:
  friend HALWICK_EXPORT HRESULT create_locator(Locator** out);
  ~Locator() override;
  explicit Locator(std::shared_ptr<Channel> ch);
  std::shared_ptr<Channel> ch_;
};

// CoInitialize / CoUninitialize on the calling thread: kOk, or kFalse when already initialised.
HALWICK_EXPORT HRESULT co_initialize();
HALWICK_EXPORT void co_uninitialize();
HALWICK_EXPORT bool co_initialized_on_this_thread();
// CoInitializeSecurity (default authentication, impersonation): once per process, later calls
// give kTooLate.
HALWICK_EXPORT HRESULT co_initialize_security();
// CoCreateInstance of the locator (in-process server). Needs COM on the calling thread.
HALWICK_EXPORT HRESULT create_locator(Locator** out);
// CoSetProxyBlanket with Windows authentication, call-level, impersonation.
HALWICK_EXPORT HRESULT co_set_proxy_blanket(Services* services);

// BSTR: a heap string the callee allocates and the caller frees.
HALWICK_EXPORT char* alloc_string(const std::string& s);
HALWICK_EXPORT void free_string(char* s);

// Releases *p when set and nulls it.
template <typename T>
void release(T*& p) {
  if (p != nullptr) {
    p->release();
    p = nullptr;
  }
}

}  // namespace platform::wmi
