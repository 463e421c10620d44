/*
 * Answers the requests that the client side packs. The device handler checks the step code and
 * passes the bytes to serve(), which first lets Provider::step() fail the step, then reads the
 * arguments, calls the matching provider method and writes a code followed by any results. Nothing
 * is kept between requests, so each one carries its namespace and, for an enumeration, its query
 * and index. MachineProvider answers from a Machine description and passes IPMI calls to a
 * handler. Its mutex guards the description, the handler, the forced failures and the call log.
 */
#include "platform/wmi_provider.h"

#include <algorithm>
#include <cctype>

#include "platform/wmi_wire.h"

namespace platform::wmi {
namespace {

std::string upper(std::string s) {
  // The cast matters: toupper() is undefined for negative values, which a plain char above 127 may
  // have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool same_text(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// "SELECT * FROM <class>", any case and spacing; empty when the query says anything else.
std::string class_of_query(const std::string& query) {
  std::vector<std::string> words;
  std::string word;
  for (char c : query) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // gathered.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  // "select  *  from Win32_BIOS" passes with four words. A WHERE clause adds words, and "*FROM"
  // written together leaves three, so both are refused.
  if (words.size() != 4 || !same_text(words[0], "SELECT") || words[1] != "*" ||
      !same_text(words[2], "FROM")) {
    return {};
  }
  return words[3];
}

// The quoted key of an object path "...:Class.InstanceName="value"" with its escapes undone.
bool instance_key_of_path(const std::string& path, std::string& ns, std::string& cls,
                          std::string& key_name, std::string& key) {
  // Traced example: \\.\root\wmi:Microsoft_IPMI.InstanceName="A\\B" gives ns ROOT\WMI, cls
  // Microsoft_IPMI, key_name InstanceName and key A\B. The outputs may be partly filled when false
  // is returned.
  const size_t colon = path.find(':');
  if (colon == std::string::npos) return false;
  ns = normalize_namespace(path.substr(0, colon));
  const size_t dot = path.find('.', colon);
  const size_t eq = path.find('=', dot);
  if (dot == std::string::npos || eq == std::string::npos) return false;
  cls = path.substr(colon + 1, dot - colon - 1);
  key_name = path.substr(dot + 1, eq - dot - 1);
  // The last size test makes the opening and closing quotes two different characters; a path
  // ending in =" would otherwise match the same one twice.
  if (eq + 1 >= path.size() || path[eq + 1] != '"' || path.back() != '"' || path.size() < eq + 3) {
    return false;
  }
  // Drops everything up to the opening quote, and the closing one: with eq at 10 and a size of 16,
  // the three characters at 12 to 14 remain.
  const std::string quoted = path.substr(eq + 2, path.size() - eq - 3);
  key.clear();
  for (size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '\\') {
      // A backslash with nothing after it inside the quotes has no character to escape, so the
      // path is refused.
      if (i + 1 >= quoted.size()) return false;
      key += quoted[++i];
    } else if (quoted[i] == '"') {
      return false;
    } else {
      key += quoted[i];
    }
  }
  return true;
}

uint8_t byte_of(const Properties& p, const char* name) {
  auto it = p.find(name);
  // A missing name reads as 0, and a larger number keeps only its low eight bits: 0x1FF gives
  // 0xFF.
  return it == p.end() ? 0 : static_cast<uint8_t>(it->second.number);
}

wire::Writer reply_code(HRESULT code) {
  wire::Writer w;
  w.u32(static_cast<uint32_t>(code));
  return w;
}

// One step served: the reply's bytes.
std::vector<uint8_t> serve(Provider& provider, Step step, wire::Reader& r) {
  // Asked before any argument is read, so a provider can fail a step whatever the request holds. A
  // case below that cannot read its arguments breaks out to the kInvalidArg reply at the end.
  HRESULT code = provider.step(step);
  if (failed(code)) return reply_code(code).bytes();
  switch (step) {
    case Step::CreateLocator:
      return reply_code(hr::kOk).bytes();
    case Step::ConnectServer: {
      const std::string ns = r.text();
      if (!r.ok()) break;
      return reply_code(provider.connect(ns)).bytes();
    }
    case Step::GetObject: {
      const std::string ns = r.text();
      const std::string cls = r.text();
      if (!r.ok()) break;
      code = provider.get_class(ns, cls);
      wire::Writer w = reply_code(code);
      // Services::get_object() reads a property list from every reply that did not fail, so an
      // empty one has to be written.
      if (!failed(code)) w.properties({});
      return w.bytes();
    }
    case Step::ExecQuery: {
      const std::string ns = r.text();
      const std::string language = r.text();
      const std::string query = r.text();
      if (!r.ok()) break;
      if (!same_text(language, "WQL")) return reply_code(hr::kInvalidQueryType).bytes();
      const std::string cls = class_of_query(query);
      if (cls.empty()) return reply_code(hr::kInvalidQuery).bytes();
      code = provider.get_class(ns, cls);
      // Whatever code the provider gives for an unknown class, a query reports kInvalidClass.
      return reply_code(failed(code) ? hr::kInvalidClass : hr::kOk).bytes();
    }
    case Step::Next: {
      const std::string ns = r.text();
      const std::string query = r.text();
      const uint32_t index = r.u32();
      if (!r.ok()) break;
      const std::string cls = class_of_query(query);
      // The list is built afresh for each request and the index picks one entry. With a single
      // instance, index 0 returns it and index 1 gives kFalse, which ends the enumeration.
      std::vector<Properties> list;
      code = provider.instances(ns, cls, list);
      if (failed(code)) return reply_code(code).bytes();
      if (index >= list.size()) return reply_code(hr::kFalse).bytes();
      wire::Writer w = reply_code(hr::kOk);
      w.text(cls).properties(list[index]);
      return w.bytes();
    }
    case Step::Get:
    case Step::Put:
    case Step::SetProxyBlanket:
      // The arguments are not read: these steps do no work here and exist so that Provider::step()
      // can fail them.
      return reply_code(hr::kOk).bytes();
    case Step::GetMethod: {
      const std::string ns = r.text();
      const std::string cls = r.text();
      const std::string method = r.text();
      if (!r.ok()) break;
      Properties in;
      code = provider.method_parameters(ns, cls, method, in);
      wire::Writer w = reply_code(code);
      if (!failed(code)) w.properties(in);
      return w.bytes();
    }
    case Step::ExecMethod: {
      const std::string ns = r.text();
      const std::string path = r.text();
      const std::string method = r.text();
      const Properties in = r.properties();
      if (!r.ok()) break;
      Properties out;
      code = provider.exec_method(ns, path, method, in, out);
      wire::Writer w = reply_code(code);
      if (!failed(code)) w.properties(out);
      return w.bytes();
    }
  }
  return reply_code(hr::kInvalidArg).bytes();
}

}  // namespace

std::string normalize_namespace(const std::string& ns) {
  std::string s = ns;
  if (s.rfind("\\\\.\\", 0) == 0) s = s.substr(4);
  return upper(s);
}

Provider::~Provider() = default;

HRESULT Provider::step(Step) { return hr::kOk; }

MachineProvider::MachineProvider() = default;

MachineProvider::MachineProvider(Machine machine) : machine_(std::move(machine)) {}

void MachineProvider::set_machine(const Machine& machine) {
  std::lock_guard lock(mutex_);
  machine_ = machine;
}

MachineProvider::Machine MachineProvider::machine() const {
  std::lock_guard lock(mutex_);
  return machine_;
}

void MachineProvider::set_ipmi_handler(IpmiHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void MachineProvider::fail(Step step, HRESULT code) {
  std::lock_guard lock(mutex_);
  // Removing the old entry first keeps at most one failure per step. A code that is no failure,
  // such as kOk, therefore just restores the step.
  std::erase_if(failures_, [step](const auto& f) { return f.first == step; });
  if (failed(code)) failures_.emplace_back(step, code);
}

std::vector<MachineProvider::IpmiCall> MachineProvider::ipmi_calls() const {
  std::lock_guard lock(mutex_);
  return {calls_.begin(), calls_.end()};
}

HRESULT MachineProvider::step(Step step) {
  std::lock_guard lock(mutex_);
  for (const auto& [s, code] : failures_) {
    if (s == step) return code;
  }
  return hr::kOk;
}

HRESULT MachineProvider::connect(const std::string& ns) {
  // The comparison is exact, so the namespace must already have been through
  // normalize_namespace(), as Locator::connect_server() does.
  return ns == "ROOT\\WMI" || ns == "ROOT\\CIMV2" ? hr::kOk : hr::kInvalidNamespace;
}

HRESULT MachineProvider::get_class(const std::string& ns, const std::string& class_name) {
  std::lock_guard lock(mutex_);
  if (ns == "ROOT\\WMI") {
    // The class exists only while the machine has ipmi_present set, so clearing it makes queries,
    // class lookups and method calls fail alike.
    return machine_.ipmi_present && same_text(class_name, "Microsoft_IPMI") ? hr::kOk
                                                                            : hr::kNotFound;
  }
  if (ns == "ROOT\\CIMV2") {
    for (const char* known :
         {"Win32_BIOS", "Win32_ComputerSystemProduct", "Win32_OperatingSystem"}) {
      if (same_text(class_name, known)) return hr::kOk;
    }
  }
  return hr::kNotFound;
}

HRESULT MachineProvider::instances(const std::string& ns, const std::string& class_name,
                                   std::vector<Properties>& out) {
  // get_class() locks mutex_ itself, so it has to be called before the lock is taken here.
  HRESULT code = get_class(ns, class_name);
  if (failed(code)) return hr::kInvalidClass;
  std::lock_guard lock(mutex_);
  const std::string cls = upper(class_name);
  if (cls == "MICROSOFT_IPMI") {
    out.push_back({{"InstanceName", Variant::of_text(machine_.ipmi_instance_name)}});
  } else if (cls == "WIN32_BIOS") {
    out.push_back({{"SMBIOSBIOSVersion", Variant::of_text(machine_.bios_version)},
                   {"SerialNumber", Variant::of_text(machine_.serial_number)}});
  } else if (cls == "WIN32_COMPUTERSYSTEMPRODUCT") {
    out.push_back({{"Name", Variant::of_text(machine_.product_name)}});
  } else if (cls == "WIN32_OPERATINGSYSTEM") {
    out.push_back({{"ProductType", Variant::of_uint32(machine_.product_type)}});
  }
  return hr::kOk;
}

HRESULT MachineProvider::method_parameters(const std::string& ns, const std::string& class_name,
                                           const std::string& method, Properties& in) {
  HRESULT code = get_class(ns, class_name);
  if (failed(code)) return code;
  // Class names match in any case, but the method name must match exactly.
  if (!same_text(class_name, "Microsoft_IPMI") || method != "RequestResponseEx") {
    return hr::kInvalidMethod;
  }
  for (const char* name : {"NetworkFunction", "Lun", "ResponderAddress", "Command",
                           "RequestDataSize", "RequestData", "DataSize", "Data"}) {
    // The empty values matter: Object::put() accepts only names that are already present, so a
    // parameter missing here could not be set by the client.
    in[name] = Variant{};
  }
  return hr::kOk;
}

HRESULT MachineProvider::exec_method(const std::string& ns, const std::string& object_path,
                                     const std::string& method, const Properties& in,
                                     Properties& out) {
  std::string path_ns, cls, key_name, key;
  // The namespace inside the path must be the one the Services is connected to; ns is compared as
  // it stands, in upper case and without a prefix.
  if (!instance_key_of_path(object_path, path_ns, cls, key_name, key) || path_ns != ns ||
      !same_text(cls, "Microsoft_IPMI") || key_name != "InstanceName") {
    return hr::kNotFound;
  }
  if (failed(get_class(ns, cls))) return hr::kNotFound;
  if (method != "RequestResponseEx") return hr::kInvalidMethod;
  IpmiHandler handler;
  IpmiCall call;
  {
    std::lock_guard lock(mutex_);
    if (key != machine_.ipmi_instance_name) return hr::kNotFound;
    // Copied out so that it runs after the lock is released; a handler may then call back into
    // this provider without blocking on mutex_.
    handler = handler_;
  }
  call.net_function = byte_of(in, "NetworkFunction");
  call.lun = byte_of(in, "Lun");
  call.responder_address = byte_of(in, "ResponderAddress");
  call.command = byte_of(in, "Command");
  call.in = in;
  auto size = in.find("RequestDataSize");
  auto data = in.find("Data");
  if (size != in.end() && data != in.end()) {
    // Takes the smaller of the stated size and the bytes present: size 3 with 8 bytes gives 3, and
    // size 20 with 8 gives 8. A negative size becomes a huge unsigned number and so takes the
    // whole array.
    const size_t n =
        std::min<size_t>(static_cast<uint32_t>(size->second.as_int32()), data->second.bytes.size());
    call.data.assign(data->second.bytes.begin(),
                     data->second.bytes.begin() + static_cast<std::ptrdiff_t>(n));
  }
  {
    std::lock_guard lock(mutex_);
    // The log is bounded by dropping its oldest call. The new call is added before the handler
    // runs, so ipmi_calls() already includes it during the handler.
    if (calls_.size() >= kCallCapacity) calls_.pop_front();
    calls_.push_back(call);
  }
  std::vector<uint8_t> response = handler ? handler(call) : std::vector<uint8_t>{0xC1};
  // The first response byte is the completion code and also stays in ResponseData, so the size
  // counts it: {0x00, 0x20} gives code 0 and size 2. An empty response gives 0xFF and size 0. The
  // vector is moved last because the lines before still read it.
  out["CompletionCode"] = Variant::of_byte(response.empty() ? 0xFF : response[0]);
  out["ResponseDataSize"] = Variant::of_int32(static_cast<int32_t>(response.size()));
  out["ResponseData"] = Variant::of_bytes(std::move(response));
  return hr::kOk;
}

device::Handler make_device_handler(std::shared_ptr<Provider> provider) {
  return [provider](uint32_t code, const std::vector<uint8_t>& input, uint32_t output_size) {
    device::IoctlReply reply;
    // Undoes the client's kCodeBase | step. A code below the base wraps to a large number, but the
    // test of the upper 16 bits refuses it, and the range test must pass before the cast to Step.
    const uint32_t step = code - wire::kCodeBase;
    if ((code & 0xFFFF0000u) != wire::kCodeBase ||
        step < static_cast<uint32_t>(Step::CreateLocator) ||
        step > static_cast<uint32_t>(Step::SetProxyBlanket)) {
      return reply;
    }
    wire::Reader r(input.data(), input.size());
    reply.output = serve(*provider, static_cast<Step>(step), r);
    // A reply goes out whole or not at all, since a cut one could not be parsed by the client.
    reply.ok = reply.output.size() <= output_size;
    if (!reply.ok) reply.output.clear();
    return reply;
  };
}

void serve_in_process(std::shared_ptr<Provider> provider) {
  device::serve_in_process(kDeviceName, make_device_handler(std::move(provider)));
}

void stop_serving_in_process() { device::stop_serving_in_process(kDeviceName); }

}  // namespace platform::wmi
