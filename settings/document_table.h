#pragma once
#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One table per JSON document drives its reader and its writer: the keys in reading order,
// each with the image value it fills, and the writer's chunk texts with the keys whose values
// fill their placeholders.
namespace settings {

enum class ValueKind : uint8_t { Object, Flag, Integer, Text };

struct ValueRef {
  ValueKind kind;
  void* storage;
  size_t max_length;  // texts: characters before the terminator
};

inline ValueRef object_value() { return {ValueKind::Object, nullptr, 0}; }
inline ValueRef flag_value(int32_t& value) { return {ValueKind::Flag, &value, 0}; }
inline ValueRef integer_value(int32_t& value) { return {ValueKind::Integer, &value, 0}; }
template <size_t N>
ValueRef text_value(char (&value)[N]) {
  return {ValueKind::Text, value, N - 1};
}

// What the documents depend on of the machine: the engine's predicates, asked once per
// reading or writing.
struct MachineVariant {
  bool blade = false;
  bool highend = false;
  bool ipv6 = false;
  bool guid = false;
  bool dhcp_client_id = false;
  bool mail_alert = false;
};
MachineVariant current_machine_variant();

using VariantTest = bool (*)(const MachineVariant&);

enum class Presence : uint8_t {
  Required,
  Optional,      // missing: the value is emptied
  OptionalKeep,  // missing: the value keeps what it held
  SetToOne,      // not looked up: the value becomes 1
};

struct DocumentKey {
  const char* path;  // below the top key, keys separated by points
  ValueRef value;
  Presence presence = Presence::Required;
  VariantTest applies = nullptr;   // nullptr: on every machine
  int32_t* absent_flag = nullptr;  // optional keys: 1 when missing, 0 when found
  // Reads the value itself (the value, or nullptr when missing); never fails the reading.
  void (*read_custom)(json_object* found) = nullptr;
  // The message when this key, or an object on its way, is missing ("%s" takes the missing
  // key); nullptr: the reader's own.
  const char* missing_format = nullptr;
  // Reads a value that was found itself: the message that ends the reading, or empty.
  std::string (*read_checked)(json_object* found) = nullptr;
};

struct DocumentChunk {
  // "%s" and "%d" are filled with the values of `paths`, in order: "%d" with the number held
  // (also for a flag), "%s" with a flag's word or a text's JSON form.
  const char* format;
  std::vector<const char*> paths;
  VariantTest applies = nullptr;
  bool secret = false;  // carries a password or the SNMP community: never logged
  // Makes the chunk's whole text instead of `format`, for chunks whose length is not fixed.
  std::string (*render)() = nullptr;
};

// An array of a document. Keys of its entries carry the index in their paths
// ("USERINFO[3].USERNAME"); the key of the array itself ("USERINFO") checks the count: fewer
// than `min_entries` entries end the reading with `count_format` ("%d" the count, then
// min_entries). An entry that is JSON null ends it with `entry_format` ("%d" the index). Keys
// of entries past the end are skipped, so an array may hold fewer entries than the table reads
// when its min_entries allows.
struct ArrayRule {
  const char* path;  // below the top key, as in the keys
  size_t min_entries;
  const char* count_format;
  const char* entry_format;
};

struct DocumentTable {
  // nullptr for a document of several top-level objects: its paths then begin with them.
  const char* top_key;
  std::vector<DocumentKey> keys;      // reading order
  std::vector<DocumentChunk> chunks;  // writing order
  std::vector<ArrayRule> arrays = {};
};

struct ReaderMessages {
  const char* function;      // the reader's name in the log
  const char* parse_format;  // "%d" takes parse_kind
  int parse_kind;
  const char* missing_format;  // "%s" takes the missing key
};

// Looks up keys by path below one object, opening each object on the way once: keys read one
// after the other in the same object look that object up only once.
class KeyWalker {
 public:
  explicit KeyWalker(json_object* top);
  // The value at `path`, or nullptr when a key on the way is missing (missing_key() names it).
  json_object* find(const char* path);
  const std::string& missing_key() const { return missing_; }
  // After a miss at an array entry: the array's path (keys from the walker's object, points
  // between them) and the entry's index; whether the entry lies past the array's end (else it
  // is null). The missing key is then empty.
  const std::string& missing_array() const { return missing_array_; }
  size_t missing_index() const { return missing_index_; }
  bool missing_past_end() const { return missing_past_end_; }

 private:
  std::vector<std::pair<std::string, json_object*>> open_;
  std::string missing_;
  std::string missing_array_;
  size_t missing_index_ = 0;
  bool missing_past_end_ = false;
};

// A text that lives as long as the process, for paths and chunk texts that tables make.
const char* lasting_text(std::string text);
// "ARRAY[index].KEY" as a lasting text.
const char* entry_path(const char* array, int index, const char* key);

// Gives the keys from `first` on the missing-key message `format`.
void use_missing_format(std::vector<DocumentKey>& keys, size_t first, const char* format);

// Reads a document into the image: 0, or -1 (logged under messages.function) when the text is
// no JSON or a required key is missing. Values read before a failure keep their new values.
int read_document(const char* text, const DocumentTable& table, const ReaderMessages& messages,
                  const MachineVariant& machine);

// The chunk's text with its values filled in (texts escaped); never cut.
std::string render_chunk(const DocumentTable& table, const DocumentChunk& chunk);

// Writes the chunks that apply into `text` (a heap text of `capacity` characters), growing it
// with extend_buf as needed; each chunk that is not secret is logged under `writer`.
// 0, or -1 when growing failed (the text is then released and `text` is nullptr).
int write_growing(char*& text, size_t capacity, const DocumentTable& table,
                  const MachineVariant& machine, const char* writer);

// The same into a text that cannot grow.
void write_fixed(char* text, size_t capacity, const DocumentTable& table,
                 const MachineVariant& machine, const char* writer);

}  // namespace settings
