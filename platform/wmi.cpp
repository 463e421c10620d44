/*
 * Gives callers COM-style objects whose steps are exchanges with a provider device. Each call
 * packs its arguments with wire::Writer, sends them through Channel::call() and unpacks any
 * results with wire::Reader. The order is co_initialize(), create_locator(), connect_server(),
 * then queries, class objects and methods on the Services. All objects from one locator share its
 * Channel through a shared_ptr, so the connection outlives the locator while any of them remains.
 * Objects handed out carry one reference, which the caller must release().
 */
#include "platform/wmi.h"

#include <cstring>
#include <mutex>

#include "platform/device.h"
#include "platform/wmi_provider.h"
#include "platform/wmi_wire.h"

namespace platform::wmi {

// One open connection to the provider, shared by the objects a locator hands out.
struct Channel {
  std::mutex mutex;
  device::Handle handle;

  // One step: its HRESULT, and its results in *results when it succeeded.
  HRESULT call(Step step, const wire::Writer& request, std::vector<uint8_t>* results) {
    std::vector<uint8_t> reply(wire::kMaxReply);
    uint32_t returned = 0;
    const auto& in = request.bytes();
    bool ok = false;
    {
      // Objects on different threads may share this channel, so only one exchange uses the handle
      // at a time.
      std::lock_guard lock(mutex);
      ok = handle.valid() && handle.ioctl(wire::kCodeBase | static_cast<uint32_t>(step), in.data(),
                                          static_cast<uint32_t>(in.size()), reply.data(),
                                          static_cast<uint32_t>(reply.size()), &returned);
    }
    // A reply starts with a four-byte code; anything shorter carries no HRESULT and counts as a
    // lost exchange.
    if (!ok || returned < 4) return hr::kTransportFailure;
    wire::Reader r(reply.data(), returned);
    const HRESULT code = static_cast<HRESULT>(r.u32());
    // The code is cut off here: a 12-byte reply leaves 8 bytes of results, and a 4-byte reply
    // leaves none.
    if (results != nullptr) results->assign(reply.begin() + 4, reply.begin() + returned);
    return code;
  }
};

namespace {

// Counts nested co_initialize() calls for each thread separately, while the security flag below is
// shared by the whole process.
thread_local int t_com_depth = 0;
std::atomic<bool> g_security_set{false};

}  // namespace

Variant Variant::of_text(std::string s) {
  Variant v;
  v.type = VarType::Text;
  v.text = std::move(s);
  return v;
}

Variant Variant::of_byte(uint8_t b) {
  Variant v;
  v.type = VarType::UI1;
  v.number = b;
  return v;
}

Variant Variant::of_int32(int32_t i) {
  Variant v;
  v.type = VarType::I4;
  // Stored as its bits: -1 becomes 0xFFFFFFFF, and as_int32() turns it back into -1.
  v.number = static_cast<uint32_t>(i);
  return v;
}

Variant Variant::of_uint32(uint32_t u) {
  Variant v;
  v.type = VarType::UI4;
  v.number = u;
  return v;
}

Variant Variant::of_bytes(std::vector<uint8_t> b, int32_t lower) {
  Variant v;
  v.type = VarType::ByteArray;
  v.bytes = std::move(b);
  v.lower_bound = lower;
  return v;
}

Variant Variant::null() {
  Variant v;
  v.type = VarType::Null;
  return v;
}

// Out-of-line destructors keep each class's type data in this library alone.
Unknown::~Unknown() = default;
Object::~Object() = default;
Enumerator::~Enumerator() = default;
Services::~Services() = default;
Locator::~Locator() = default;

void Unknown::add_ref() { refs_.fetch_add(1); }

void Unknown::release() {
  // fetch_sub() returns the count before the subtraction, so 1 means that this was the last
  // reference. The object deletes itself and must not be touched afterwards.
  if (refs_.fetch_sub(1) == 1) delete this;
}

Object::Object(std::shared_ptr<Channel> ch, std::string ns, std::string cls, Properties props)
    : ch_(std::move(ch)), ns_(std::move(ns)), class_(std::move(cls)), props_(std::move(props)) {}

HRESULT Object::get(const std::string& name, Variant* value) {
  if (value == nullptr) return hr::kInvalidArg;
  wire::Writer w;
  w.text(ns_).text(class_).text(name);
  // The exchange only decides whether the step succeeds. The value itself comes from the
  // properties this object already holds, and *value stays untouched on failure.
  const HRESULT code = ch_->call(Step::Get, w, nullptr);
  if (failed(code)) return code;
  auto it = props_.find(name);
  if (it == props_.end()) return hr::kNotFound;
  *value = it->second;
  return hr::kOk;
}

HRESULT Object::put(const std::string& name, const Variant& value) {
  wire::Writer w;
  w.text(ns_).text(class_).text(name).variant(value);
  const HRESULT code = ch_->call(Step::Put, w, nullptr);
  if (failed(code)) return code;
  // Changes only this object's own copy, and only a name that is already present, compared with
  // its exact case. The provider sees new values when the object is passed to
  // Services::exec_method().
  auto it = props_.find(name);
  if (it == props_.end()) return hr::kNotFound;
  it->second = value;
  return hr::kOk;
}

HRESULT Object::get_method(const std::string& method, Object** in_params) {
  if (in_params == nullptr) return hr::kInvalidArg;
  *in_params = nullptr;
  wire::Writer w;
  w.text(ns_).text(class_).text(method);
  std::vector<uint8_t> results;
  const HRESULT code = ch_->call(Step::GetMethod, w, &results);
  if (failed(code)) return code;
  wire::Reader r(results.data(), results.size());
  Properties props = r.properties();
  if (!r.ok()) return hr::kTransportFailure;
  *in_params = new Object(ch_, ns_, "__PARAMETERS", std::move(props));
  return hr::kOk;
}

Enumerator::Enumerator(std::shared_ptr<Channel> ch, std::string ns, std::string query)
    : ch_(std::move(ch)), ns_(std::move(ns)), query_(std::move(query)) {}

HRESULT Enumerator::next(int32_t /*timeout*/, uint32_t count, Object** out, uint32_t* returned) {
  if (out == nullptr || returned == nullptr || count != 1) return hr::kInvalidArg;
  *out = nullptr;
  *returned = 0;
  wire::Writer w;
  // The position travels with each request, so the provider need not remember the enumeration.
  w.text(ns_).text(query_).u32(index_);
  std::vector<uint8_t> results;
  const HRESULT code = ch_->call(Step::Next, w, &results);
  // Compared with kOk rather than tested with failed(): kFalse is 1, which is no failure, but its
  // reply holds no instance to read.
  if (code != hr::kOk) return code;
  wire::Reader r(results.data(), results.size());
  std::string cls = r.text();
  Properties props = r.properties();
  if (!r.ok()) return hr::kTransportFailure;
  // Advanced only once the instance has been read, so a failed call leaves the position where it
  // was.
  ++index_;
  *out = new Object(ch_, ns_, std::move(cls), std::move(props));
  *returned = 1;
  return hr::kOk;
}

Services::Services(std::shared_ptr<Channel> ch, std::string ns)
    : ch_(std::move(ch)), ns_(std::move(ns)) {}

HRESULT Services::get_object(const std::string& class_name, Object** out) {
  if (out == nullptr) return hr::kInvalidArg;
  *out = nullptr;
  wire::Writer w;
  w.text(ns_).text(class_name);
  std::vector<uint8_t> results;
  const HRESULT code = ch_->call(Step::GetObject, w, &results);
  if (failed(code)) return code;
  wire::Reader r(results.data(), results.size());
  Properties props = r.properties();
  if (!r.ok()) return hr::kTransportFailure;
  *out = new Object(ch_, ns_, class_name, std::move(props));
  return hr::kOk;
}

HRESULT Services::exec_query(const std::string& language, const std::string& query,
                             Enumerator** out) {
  if (out == nullptr) return hr::kInvalidArg;
  *out = nullptr;
  wire::Writer w;
  w.text(ns_).text(language).text(query);
  // This exchange only checks the query; the instances are fetched one by one, as
  // Enumerator::next() sends the query text again.
  const HRESULT code = ch_->call(Step::ExecQuery, w, nullptr);
  if (failed(code)) return code;
  *out = new Enumerator(ch_, ns_, query);
  return hr::kOk;
}

HRESULT Services::exec_method(const std::string& object_path, const std::string& method,
                              Object* in_params, Object** out_params) {
  if (out_params == nullptr) return hr::kInvalidArg;
  *out_params = nullptr;
  wire::Writer w;
  // A null in_params is sent as an empty property set, so the request has the same layout either
  // way.
  w.text(ns_)
      .text(object_path)
      .text(method)
      .properties(in_params != nullptr ? in_params->properties() : Properties{});
  std::vector<uint8_t> results;
  const HRESULT code = ch_->call(Step::ExecMethod, w, &results);
  if (failed(code)) return code;
  wire::Reader r(results.data(), results.size());
  Properties props = r.properties();
  if (!r.ok()) return hr::kTransportFailure;
  *out_params = new Object(ch_, ns_, "__PARAMETERS", std::move(props));
  // Returns the provider's own code, so a success code other than kOk reaches the caller.
  return code;
}

Locator::Locator(std::shared_ptr<Channel> ch) : ch_(std::move(ch)) {}

HRESULT Locator::connect_server(const std::string& name_space, Services** out) {
  if (out == nullptr) return hr::kInvalidArg;
  *out = nullptr;
  // Both "root\WMI" and "\\.\ROOT\WMI" become "ROOT\WMI" here, and every later request carries
  // that form.
  const std::string ns = normalize_namespace(name_space);
  wire::Writer w;
  w.text(ns);
  const HRESULT code = ch_->call(Step::ConnectServer, w, nullptr);
  if (failed(code)) return code;
  *out = new Services(ch_, ns);
  return hr::kOk;
}

// The depth grows even when kFalse is returned: two calls give kOk then kFalse and leave the depth
// at 2, so two co_uninitialize() calls are needed.
HRESULT co_initialize() { return t_com_depth++ > 0 ? hr::kFalse : hr::kOk; }

void co_uninitialize() {
  if (t_com_depth > 0) --t_com_depth;
}

bool co_initialized_on_this_thread() { return t_com_depth > 0; }

HRESULT co_initialize_security() {
  if (!co_initialized_on_this_thread()) return hr::kNotInitialized;
  // The atomic exchange lets exactly one caller see false, even when several threads call at once.
  return g_security_set.exchange(true) ? hr::kTooLate : hr::kOk;
}

HRESULT create_locator(Locator** out) {
  if (out == nullptr) return hr::kInvalidArg;
  *out = nullptr;
  if (!co_initialized_on_this_thread()) return hr::kNotInitialized;
  auto ch = std::make_shared<Channel>();
  ch->handle = device::open(kDeviceName);
  if (!ch->handle.valid()) return hr::kClassNotRegistered;
  const HRESULT code = ch->call(Step::CreateLocator, wire::Writer{}, nullptr);
  // Returning here drops the only reference to the channel, since no locator has taken a share
  // yet.
  if (failed(code)) return code;
  *out = new Locator(std::move(ch));
  return hr::kOk;
}

HRESULT co_set_proxy_blanket(Services* services) {
  if (services == nullptr) return hr::kInvalidArg;
  wire::Writer w;
  w.text(services->ns_);
  return services->ch_->call(Step::SetProxyBlanket, w, nullptr);
}

char* alloc_string(const std::string& s) {
  // One extra byte for the terminator, which the copy below includes. The array form of new must
  // be matched by free_string().
  char* p = new char[s.size() + 1];
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

void free_string(char* s) { delete[] s; }

}  // namespace platform::wmi
