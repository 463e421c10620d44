/*
 * Interprets the document tables in both directions. For reading, read_document parses the text,
 * and read_keys takes the table's keys in order, finds each through a KeyWalker and stores it
 * through its ValueRef straight into the caller's variables. For writing, write_chunks renders the
 * chunks in order, looking up each placeholder's path among the same keys, and hands the text to
 * an append step that either grows the buffer or stops at its end. Both directions skip entries
 * whose test rejects the machine.
 */
#include "settings/document_table.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>

#include "settings/engine_calls.h"
#include "settings/json_document.h"

namespace settings {

// Only an answer of exactly 1 counts as yes; a negative one, for example, leaves the feature off.
MachineVariant current_machine_variant() {
  const EngineCalls& calls = engine();
  MachineVariant machine;
  machine.blade = calls.is_Blade() == 1;
  machine.highend = calls.is_HighendServer() == 1;
  machine.ipv6 = calls.is_IPv6() == 1;
  machine.guid = calls.is_Guid() == 1;
  machine.dhcp_client_id = calls.is_DhcpClientId() == 1;
  machine.mail_alert = calls.is_MailAlert() == 1;
  return machine;
}

// The first entry is the top object under an empty name. find() shrinks the list to no less than
// one entry, so it stays for the walker's life.
KeyWalker::KeyWalker(json_object* top) { open_.emplace_back(std::string(), top); }

// After "SERVICE.HTTP.VALID", a search for "SERVICE.HTTP.PORT" finds SERVICE and HTTP still open,
// so `shared` becomes 2 and only PORT is looked up.
json_object* KeyWalker::find(const char* path) {
  std::vector<std::string> keys;
  for (std::string_view rest(path);;) {
    const size_t point = rest.find('.');
    keys.emplace_back(rest.substr(0, point));
    if (point == std::string_view::npos) break;
    rest.remove_prefix(point + 1);
  }
  // Keep the objects this path shares with the one before; look up the rest.
  size_t shared = 0;
  // The last key is left out of the comparison, so it is looked up anew even when the same path is
  // asked for twice.
  while (shared + 1 < keys.size() && shared + 1 < open_.size() &&
         open_[shared + 1].first == keys[shared]) {
    ++shared;
  }
  open_.resize(shared + 1);
  missing_.clear();
  // The index and the past-end mark are not reset, so they mean something only while
  // missing_array_ is not empty.
  missing_array_.clear();
  for (size_t i = shared; i < keys.size(); ++i) {
    // "NAME[n]": entry n of the array NAME.
    const size_t bracket = keys[i].find('[');
    const std::string name = keys[i].substr(0, bracket);
    json_object* value = object_get(open_.back().second, name.c_str());
    if (value == nullptr) {
      missing_ = name;
      return nullptr;
    }
    if (bracket != std::string::npos) {
      const size_t index = std::strtoul(keys[i].c_str() + bracket + 1, nullptr, 10);
      json_object* entry = array_entry(value, index);
      if (entry == nullptr) {
        // For "SMTP.HEADER.TO[2].ADDR" with entry 2 absent this gives "SMTP.HEADER.TO" and index
        // 2. The index is left off the last key so that the path can match an ArrayRule.
        for (size_t k = 0; k < i; ++k) missing_array_ += keys[k] + ".";
        missing_array_ += name;
        missing_index_ = index;
        missing_past_end_ = index >= array_length(value);
        return nullptr;
      }
      value = entry;
    }
    // Stored with its index, so that "USERINFO[3]" is not taken for "USERINFO[4]" by the next
    // search.
    open_.emplace_back(keys[i], value);
  }
  return open_.back().second;
}

namespace {

// An Object has no storage (its pointer is null), so it must be left alone here and in
// store_value.
void clear_value(const ValueRef& value) {
  switch (value.kind) {
    case ValueKind::Object:
      break;
    case ValueKind::Flag:
    case ValueKind::Integer:
      *static_cast<int32_t*>(value.storage) = 0;
      break;
    case ValueKind::Text:
      static_cast<char*>(value.storage)[0] = '\0';
      break;
  }
}

void store_value(const ValueRef& value, json_object* found) {
  switch (value.kind) {
    case ValueKind::Object:
      break;
    case ValueKind::Flag:
      *static_cast<int32_t*>(value.storage) = read_flag(found);
      break;
    case ValueKind::Integer:
      *static_cast<int32_t*>(value.storage) = read_integer(found);
      break;
    case ValueKind::Text:
      read_text(found, static_cast<char*>(value.storage), value.max_length);
      break;
  }
}

bool applies(VariantTest test, const MachineVariant& machine) {
  return test == nullptr || test(machine);
}

// Matches the whole path: "USERINFO" has a rule, "USERINFO[3].USERNAME" does not match it.
const ArrayRule* array_rule(const DocumentTable& table, std::string_view path) {
  for (const ArrayRule& rule : table.arrays) {
    if (path == rule.path) return &rule;
  }
  return nullptr;
}

// Reads the keys below the top object; the message that ended the reading, or empty.
std::string read_keys(json_object* top, const DocumentTable& table, const ReaderMessages& messages,
                      const MachineVariant& machine) {
  KeyWalker walker(top);
  for (const DocumentKey& key : table.keys) {
    if (!applies(key.applies, machine)) continue;
    if (key.presence == Presence::SetToOne) {
      *static_cast<int32_t*>(key.value.storage) = 1;
      continue;
    }
    json_object* found = walker.find(key.path);
    // A custom reader takes over completely: presence, absent_flag and the array rules are not
    // applied to its key.
    if (key.read_custom != nullptr) {
      key.read_custom(found);
      continue;
    }
    // Comes before the presence test, so even a Required key is skipped when its entry lies past
    // the end. The image then keeps what it held for that entry.
    if (found == nullptr && !walker.missing_array().empty()) {
      const ArrayRule* rule = array_rule(table, walker.missing_array());
      if (walker.missing_past_end() || rule == nullptr) continue;  // fewer entries than read
      return text_printf(rule->entry_format, static_cast<int>(walker.missing_index()));
    }
    if (found == nullptr) {
      if (key.presence == Presence::Required) {
        return text_printf(key.missing_format ? key.missing_format : messages.missing_format,
                           walker.missing_key().c_str());
      }
      if (key.presence == Presence::Optional) clear_value(key.value);
      if (key.absent_flag != nullptr) *key.absent_flag = 1;
      continue;
    }
    if (key.absent_flag != nullptr) *key.absent_flag = 0;
    // The only place where min_entries is enforced, so a table must list the array itself as a
    // key, ahead of its entries if a short array is to be refused before they are stored.
    if (const ArrayRule* rule = array_rule(table, key.path);
        rule != nullptr && array_length(found) < rule->min_entries) {
      return text_printf(rule->count_format, static_cast<int>(array_length(found)),
                         static_cast<int>(rule->min_entries));
    }
    if (key.read_checked != nullptr) {
      std::string failure = key.read_checked(found);
      if (!failure.empty()) return failure;
      continue;
    }
    store_value(key.value, found);
  }
  return std::string();
}

// The first key with this path that holds a value wins, whether or not that key applies to the
// machine.
const ValueRef* value_of(const DocumentTable& table, std::string_view path) {
  for (const DocumentKey& key : table.keys) {
    if (key.value.kind != ValueKind::Object && path == key.path) return &key.value;
  }
  return nullptr;
}

// "%d" writes the number held (also for a flag), "%s" a flag's word or a text's JSON form.
void append_value(std::string& out, const ValueRef* value, char placeholder) {
  // A path that the table does not hold adds nothing; the placeholder just disappears.
  if (value == nullptr) return;
  if (value->kind == ValueKind::Text) {
    append_escaped(out, static_cast<const char*>(value->storage), value->max_length);
    return;
  }
  if (value->kind == ValueKind::Object) return;
  const int32_t number = *static_cast<const int32_t*>(value->storage);
  // An Integer is written as its number under "%s" as well; only a Flag gets its word there.
  if (placeholder == 'd' || value->kind == ValueKind::Integer) {
    out += std::to_string(number);
  } else {
    out += bool_text(number);
  }
}

// Renders and logs each chunk that applies, handing its text to `append`; stops when
// `append` fails.
template <typename Append>
bool write_chunks(const DocumentTable& table, const MachineVariant& machine, const char* writer,
                  Append append) {
  for (const DocumentChunk& chunk : table.chunks) {
    if (!applies(chunk.applies, machine)) continue;
    const std::string text = render_chunk(table, chunk);
    // Logged before the append, so a chunk that then fails to fit still shows in the log.
    if (!chunk.secret) put_log(writer, __LINE__, text);
    if (!append(text)) return false;
  }
  return true;
}

}  // namespace

// A deque does not move its elements when it grows at the end, so pointers handed out earlier stay
// valid. A vector would move its strings, and short ones keep their characters inside the string
// object.
const char* lasting_text(std::string text) {
  static std::deque<std::string> texts;
  return texts.emplace_back(std::move(text)).c_str();
}

const char* entry_path(const char* array, int index, const char* key) {
  return lasting_text(std::string(array) + "[" + std::to_string(index) + "]." + key);
}

// A caller notes keys.size(), appends a group of keys and passes the noted number as `first`;
// formats those keys already had are replaced.
void use_missing_format(std::vector<DocumentKey>& keys, size_t first, const char* format) {
  for (size_t i = first; i < keys.size(); ++i) keys[i].missing_format = format;
}

int read_document(const char* text, const DocumentTable& table, const ReaderMessages& messages,
                  const MachineVariant& machine) {
  std::string message;
  json_object* root = parse_document(text);
  if (root == nullptr) {
    message = text_printf(messages.parse_format, messages.parse_kind);
  } else {
    json_object* top = table.top_key != nullptr ? object_get(root, table.top_key) : root;
    if (top == nullptr) {
      message = text_printf(messages.missing_format, table.top_key);
    } else {
      message = read_keys(top, table, messages, machine);
    }
    // Frees the whole tree, including the objects the walker borrowed from it. The message is a
    // string of its own and outlives it.
    json_object_put(root);
  }
  if (message.empty()) return 0;
  put_log(messages.function, __LINE__, message);
  return -1;
}

// A chunk with `render` ignores its format and paths. Otherwise only "%s" and "%d" are replaced;
// another percent sign is copied as it stands.
std::string render_chunk(const DocumentTable& table, const DocumentChunk& chunk) {
  if (chunk.render != nullptr) return chunk.render();
  std::string out;
  size_t next = 0;
  for (const char* at = chunk.format; *at != '\0'; ++at) {
    if (at[0] == '%' && (at[1] == 's' || at[1] == 'd')) {
      append_value(out, next < chunk.paths.size() ? value_of(table, chunk.paths[next]) : nullptr,
                   at[1]);
      // Advances even when no value was found, so the placeholders after it keep their own paths.
      ++next;
      ++at;
    } else {
      out += *at;
    }
  }
  return out;
}

int write_growing(char*& text, size_t capacity, const DocumentTable& table,
                  const MachineVariant& machine, const char* writer) {
  size_t length = 0;
  const bool written = write_chunks(table, machine, writer, [&](const std::string& chunk) {
    // The length passed does not count the terminator written below, so extend_buf has to leave
    // room for it.
    if (extend_buf(text, capacity, length + chunk.size()) != 0) return false;
    std::memcpy(text + length, chunk.data(), chunk.size());
    length += chunk.size();
    text[length] = '\0';
    return true;
  });
  return written ? 0 : -1;
}

void write_fixed(char* text, size_t capacity, const DocumentTable& table,
                 const MachineVariant& machine, const char* writer) {
  // The documents written this way are far shorter than their text, even with every value at
  // its longest and fully escaped; a chunk that would not fit is left out whole.
  size_t length = 0;
  // Leaves a valid empty text when no chunk applies or the first does not fit.
  text[0] = '\0';
  write_chunks(table, machine, writer, [&](const std::string& chunk) {
    // Equality is refused too, to keep a character for the terminator: with capacity 2048 and
    // length 2000, a chunk of 47 characters fits and one of 48 does not. Refusing also ends the
    // writing, so no later, shorter chunk follows the gap.
    if (length + chunk.size() >= capacity) return false;
    std::memcpy(text + length, chunk.data(), chunk.size());
    length += chunk.size();
    text[length] = '\0';
    return true;
  });
}

}  // namespace settings
