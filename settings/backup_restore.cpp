/*
 * Saves the BMC's configuration documents to files and sends them back, working through the table
 * kBackupFileSet. A backup fetches each document that is not skipped and writes it with
 * write_backupData; a restore reads the file, drops the clock value from the network document,
 * checks the top-level key and only then hands the text to the BMC. One file's failure does not
 * stop the others: its name goes into a result list and the loop moves on. Both runs end by
 * recording the folder in the ini file.
 */
#include "settings/backup_restore.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "settings/allocation.h"
#include "settings/engine_calls.h"
#include "settings/json_document.h"

namespace settings {
namespace {

// The list must already be a terminated string with room for the names, as nothing here knows its
// size. Every name gets a line feed in front, so an empty list becomes "\nnetwork.json".
void append_entry(char* list, const char* name) {
  if (list == nullptr) return;
  std::strcat(list, "\n");
  std::strcat(list, name);
}

std::string file_path(const BackupTargetBlock& block, const char* name) {
  // The folder field may be filled to its last byte without a terminator, hence the bounded
  // length.
  std::string folder(block.folder, strnlen(block.folder, sizeof block.folder));
  return platform::files::join(folder, name);
}

std::string base_name(const std::string& path) {
  // Both kinds of slash count as separators, so "temp\network.json" gives "network.json" too.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The network document's current time is the BMC's own and must not be written back. It is
// taken out of the parsed document, so whatever the layout of the file the rest stays intact;
// a text that is not a network document is left for the check to refuse.
void remove_current_time(char*& text) {
  json_object* root = parse_document(text);
  if (root == nullptr) return;
  json_object* time = nullptr;
  json_object* config = nullptr;
  json_object* network = nullptr;
  // The objects found here are borrowed from `root`, so only `root` is released at the end. The
  // last call passes no result pointer because it only asks whether the key exists.
  if (json_object_object_get_ex(root, "NETWORKCONFIG", &config) &&
      json_object_object_get_ex(config, "NETWORK", &network) &&
      json_object_object_get_ex(network, "TIME", &time) &&
      json_object_is_type(time, json_type_object) &&
      json_object_object_get_ex(time, "CURTIME", nullptr)) {
    json_object_object_del(time, "CURTIME");
    // The string belongs to the json object and goes away with it, so it has to be copied before
    // `root` is released.
    const char* edited = json_object_to_json_string_ext(
        root, JSON_C_TO_STRING_SPACED | JSON_C_TO_STRING_NOSLASHESCAPE);
    if (char* copy = static_cast<char*>(allocate(std::strlen(edited) + 1))) {
      std::strcpy(copy, edited);
      // The old text is freed only once the copy exists, so the caller holds a valid block either
      // way.
      std::free(text);
      text = copy;
    }
  }
  json_object_put(root);
}

}  // namespace
}  // namespace settings

using settings::put_log;
using settings::text_printf;

extern "C" int write_backupData(const char* data, const char* path, unsigned length, int binary) {
  (void)binary;  // text and binary files are written alike here
  platform::files::AtomicFile file;
  if (!file.open(path, 0600)) {
    put_log("write_backupData", __LINE__, text_printf("fopen error : %s", path));
    return -1;
  }
  // With a length of 0 `data` is not looked at, so it may be null then.
  const bool written = length > 0 && file.write(std::string_view(data, length));
  if (!written) put_log("write_backupData", __LINE__, text_printf("fwrite error : %s", path));
  // A length of 0 still leaves the (empty) file; a failed write leaves the old one.
  if ((written || length == 0) && !file.commit()) {
    put_log("write_backupData", __LINE__, text_printf("fwrite error : %s", path));
    return -1;
  }
  // An empty document counts as a failure even though its file was written.
  return written ? 0 : -1;
}

namespace settings {

// Returns -1 for a file that cannot be read and kInvalidFile for one whose content is refused,
// which lets a restore list the two separately. `*text` is set only on success, and the caller
// then releases it with free().
int read_group_file(char** text, const char* path) {
  const bool network = base_name(path) == "network.json";
  std::string content;
  switch (read_restore_file(path, content)) {
    case platform::files::TextFileStatus::Ok:
      break;
    case platform::files::TextFileStatus::Unreadable:
      put_log("read_backupData", __LINE__, text_printf("fopen error : %s", path));
      return -1;
    case platform::files::TextFileStatus::Invalid:
      put_log("read_backupData", __LINE__, text_printf("Invalid file : %s", path));
      return kInvalidFile;
  }
  char* buffer = static_cast<char*>(allocate(content.size() + 1));
  if (buffer == nullptr) {
    put_log("read_backupData", __LINE__, text_printf("malloc error : %s", path));
    return -1;
  }
  std::memcpy(buffer, content.c_str(), content.size() + 1);
  // May replace the buffer with a newly allocated one, so the pointer is handed out only
  // afterwards.
  if (network) remove_current_time(buffer);
  *text = buffer;
  return 0;
}

}  // namespace settings

extern "C" int read_backupData(char** text, const char* path) {
  // Callers outside see only 0 or -1: the invalid-file code is folded into -1.
  return settings::read_group_file(text, path ? path : "") == 0 ? 0 : -1;
}

extern "C" int check_backupData(int kind, const char* text) {
  json_object* root = settings::parse_document(text ? text : "");
  if (root == nullptr) {
    put_log("check_backupData", __LINE__, text_printf("json_tokener_parse error : kind(%d)", kind));
    return -1;
  }
  int result = 0;
  // A kind that is not in the table has no key to look for, so any text that parses passes.
  for (const settings::BackupFile& file : settings::kBackupFileSet) {
    if (file.kind == kind && settings::object_get(root, file.topKey) == nullptr) result = -1;
  }
  json_object_put(root);
  return result;
}

extern "C" void execute_backup(BackupTargetBlock* block, char* failedList, char* doneList) {
  put_log("execute_backup", __LINE__, "***** execute_backup() *****");
  for (const settings::BackupFile& file : settings::kBackupFileSet) {
    // `skip` is a pointer to member: each table row names the field of the block that switches its
    // file off.
    if (block->*file.skip != 0) continue;
    char* text = nullptr;
    int result = settings::engine().getBmcBackupData(file.kind, &text);
    if (result == 0) {
      const std::string path = settings::file_path(*block, file.name);
      // A document that came back null has length 0; write_backupData then leaves an empty file
      // and the name lands in the failed list.
      const size_t length = text ? std::strlen(text) : 0;
      // A document longer than write_backupData's length can say is not written cut.
      if (length > std::numeric_limits<unsigned>::max()) {
        put_log("execute_backup", __LINE__, text_printf("%s too long : %zu", file.name, length));
        result = -1;
      } else {
        result = write_backupData(text, path.c_str(), static_cast<unsigned>(length), 0);
      }
    }
    // Runs after a failed fetch too: `text` starts as null, which free() accepts.
    std::free(text);
    settings::append_entry(result == 0 ? doneList : failedList, file.name);
  }
  // Recorded whatever the results were, even if every file failed.
  settings::record_folder(block->iniPath, block->folder, false);
}

extern "C" void execute_restore(BackupTargetBlock* block, char* failedList, char* invalidList,
                                char* doneList) {
  put_log("execute_restore", __LINE__, "***** execute_restore() *****");
  for (const settings::BackupFile& file : settings::kBackupFileSet) {
    if (block->*file.skip != 0) continue;
    const std::string path = settings::file_path(*block, file.name);
    char* text = nullptr;
    // Calls read_group_file rather than the exported reader, which would hide the difference
    // between unreadable and invalid.
    const int read = settings::read_group_file(&text, path.c_str());
    if (read == -1) {
      settings::append_entry(failedList, file.name);
    } else if (read == settings::kInvalidFile || check_backupData(file.kind, text) != 0) {
      settings::append_entry(invalidList, file.name);
    } else {
      // Reached only by a text that was read and checked; a refusal by the BMC counts as failed,
      // not as invalid.
      const int result = settings::engine().setBmcBackupData(file.kind, text);
      settings::append_entry(result == 0 ? doneList : failedList, file.name);
    }
    std::free(text);
    // The pause follows every file that was tried, including failed ones and the last; skipped
    // files cost no time.
    platform::clock::sleep_ms(settings::kRestorePauseMs);
  }
  settings::record_folder(block->iniPath, block->folder, true);
}
