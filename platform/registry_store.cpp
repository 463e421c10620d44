/*
 * Converts the key store between its in-memory map and its text file, and guards changes to that
 * file. Loading reads the whole text and parses it strictly, so one bad line rejects the file. A
 * change takes the lock, loads, runs the caller's callback, serialises and replaces the file. The
 * serialiser and the parser mirror each other, so a change of format has to be made in both.
 */
#include "platform/registry_store.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "platform/ascii.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/sysroot.h"
#include "platform/unique_fd.h"

namespace platform::registry::store {
namespace {

// Starts with # so parse skips it, and ends in a newline so the first section gets its own line.
constexpr char kHeader[] =
    "# HKEY_LOCAL_MACHINE. [key path] starts a key; \"name\"=\"text\" and "
    "\"name\"=dword:XXXXXXXX are its values.\n";

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

void append_quoted(std::string& out, const std::string& text) {
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '\\' || ch == '"') {
      out += '\\';
      out += ch;
    } else if (is_control(c)) {
      // Room for the backslash, x, two digits and the terminator. A newline must be written as
      // \x0a, because parse splits the text into lines before it looks at quotes.
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\x%02x", c);
      out += esc;
    } else {
      out += ch;
    }
  }
  out += '"';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text starting at line[pos]; pos ends after the closing quote.
bool read_quoted(const std::string& line, std::size_t& pos, std::string& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  out.clear();
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++pos >= line.size()) return false;
    const char e = line[pos];
    if (e == '\\' || e == '"') {
      // The bound makes sure both digits exist; \x1f gives 1 * 16 + 15 = 31.
      out += e;
    } else if (e == 'x' && pos + 2 < line.size() && hex_digit(line[pos + 1]) >= 0 &&
               hex_digit(line[pos + 2]) >= 0) {
      out += static_cast<char>(hex_digit(line[pos + 1]) * 16 + hex_digit(line[pos + 2]));
      pos += 2;
    } else {
      return false;
    }
  }
  // The line ended before a closing quote.
  return false;
}

bool parse_value(const std::string& line, StoredValue& out) {
  std::size_t pos = 0;
  if (!read_quoted(line, pos, out.name)) return false;
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  if (pos < line.size() && line[pos] == '"') {
    std::string text;
    // Nothing may follow the closing quote.
    if (!read_quoted(line, pos, text) || pos != line.size()) return false;
    out.value = std::move(text);
    return true;
  }
  const std::string prefix = "dword:";
  if (line.compare(pos, prefix.size(), prefix) != 0) return false;
  pos += prefix.size();
  // Exactly eight digits, so v cannot overflow; "0000002a" ends as 2 * 16 + 10 = 42.
  if (line.size() - pos != 8) return false;
  uint32_t v = 0;
  for (; pos < line.size(); ++pos) {
    const int d = hex_digit(line[pos]);
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  out.value = v;
  return true;
}

std::string registry_folder() { return sysroot_path("registry"); }

}  // namespace

std::string fold(const std::string& text) { return ascii::lower(text); }

bool split_path(const std::string& path, std::vector<std::string>& out) {
  out.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('\\', start);
    std::string part =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Catches an empty path, a leading or doubled backslash, and a trailing one, where start
    // equals the path's size and substr gives "". After a false return, out may hold the parts
    // before the bad one.
    if (part.empty()) return false;
    for (const char c : part) {
      if (is_control(static_cast<unsigned char>(c))) return false;
    }
    out.push_back(std::move(part));
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

std::string serialise(const Store& store) {
  std::string out = kHeader;
  for (const auto& [folded, key] : store) {
    out += '[';
    // Written without escapes: create and parse both pass paths through split_path, which refuses
    // control characters, so no newline can break the section line. A ']' inside is harmless,
    // since parse takes only the last one as the end.
    out += key.path;
    out += "]\n";
    for (const StoredValue& v : key.values) {
      append_quoted(out, v.name);
      out += '=';
      if (const auto* text = std::get_if<std::string>(&v.value)) {
        append_quoted(out, *text);
      } else {
        char dword[16];
        std::snprintf(dword, sizeof dword, "dword:%08x", std::get<uint32_t>(v.value));
        out += dword;
      }
      out += '\n';
    }
  }
  return out;
}

bool parse(const std::string& text, Store& out) {
  out.clear();
  StoredKey* current = nullptr;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its newline.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // A lone "[" fails here, so size() - 2 below cannot wrap.
      if (line.back() != ']') return false;
      StoredKey key;
      key.path = line.substr(1, line.size() - 2);
      std::vector<std::string> parts;
      if (!split_path(key.path, parts)) return false;
      // fold reads the path before emplace moves key into the map, as std::move alone moves
      // nothing.
      auto [it, inserted] = out.emplace(fold(key.path), std::move(key));
      // Sections whose paths differ only in case, such as [A] and [a], make the file invalid.
      if (!inserted) return false;
      // Later insertions do not move map entries, so this pointer stays good while values are
      // added.
      current = &it->second;
      continue;
    }
    StoredValue value;
    // A value line ahead of the first section has no key to belong to.
    if (current == nullptr || !parse_value(line, value)) return false;
    current->values.push_back(std::move(value));
  }
  return true;
}

Status load(Store& out) {
  try {
    std::string text;
    if (!files::read_file(files::join(registry_folder(), "HKLM"), text, kMaxStoreBytes)) {
      out.clear();
      // Only a missing file counts as an empty store. Any other read failure is an error, which
      // stops modify from replacing a file it could not read.
      return errno == ENOENT ? Status::Ok : Status::IoError;
    }
    return parse(text, out) ? Status::Ok : Status::IoError;
  } catch (const std::exception&) {
    return Status::IoError;
  }
}

Status modify(const std::function<Status(Store&, bool& changed)>& change) {
  try {
    const std::string folder = registry_folder();
    if (!files::make_dirs(folder, 0755)) return Status::IoError;
    // The lock has its own file because HKLM is replaced by rename: a lock on HKLM would stay with
    // the old file while another writer locked the new one.
    UniqueFd lock_file(
        ::open(files::join(folder, "HKLM.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock_file.valid()) return Status::IoError;
    const FileLock lock(lock_file.get());
    if (!lock.owns()) return Status::IoError;

    Store store;
    // Loading has to come after the lock; otherwise two writers could start from the same content
    // and the later one would drop the earlier one's change.
    Status status = load(store);
    if (status != Status::Ok) return status;
    bool changed = false;
    status = change(store, changed);
    // On failure or without a change the edited copy is simply dropped and the file stays as it
    // was.
    if (status != Status::Ok || !changed) return status;
    const std::string text = serialise(store);
    // Checked before writing, since load would refuse a larger file and the store could then no
    // longer be read or changed.
    if (text.size() > kMaxStoreBytes) return Status::IoError;
    // HKLM is readable by every user; nothing secret is kept in it.
    if (!files::write_file_atomically(files::join(folder, "HKLM"), text, 0644)) {
      return Status::IoError;
    }
    return Status::Ok;
  } catch (const std::exception&) {
    return Status::IoError;
  }
}

}  // namespace platform::registry::store
