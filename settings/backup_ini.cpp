/*
 * Remembers the last backup and restore folders as two keyed lines in a small ini file. Each
 * writer reads the line of the other key, puts it together with the new one and replaces the whole
 * file, so any further lines are dropped. record_folder serves the backup and restore runs on the
 * ini file named in their block; the two exported functions do the same for the tool's own file in
 * a given folder. Lines are found by key, so their order does not matter to the reader.
 */
#include <cstring>
#include <string>
#include <string_view>

#include "common/ini_lines.h"
#include "platform/files.h"
#include "settings/backup_restore.h"
#include "settings/engine_calls.h"
#include "settings/json_document.h"

namespace settings {
namespace {

constexpr const char* kToolIniName = "bkup_rstr_config.ini";
constexpr size_t kRecordPiece = 300;
constexpr size_t kToolPiece = 512;
constexpr mode_t kIniMode = 0644;

// A missing file and a missing key both give an empty string; `opened` lets the caller tell them
// apart.
std::string kept_line(const std::string& path, const char* key, size_t pieceSize,
                      bool* opened = nullptr) {
  platform::files::UniqueFile file = platform::files::open_file(path, "r");
  if (opened != nullptr) *opened = static_cast<bool>(file);
  return file ? find_ini_line(file.get(), key, pieceSize) : std::string();
}

// A folder is stored as the rest of its line: a line end in it would split the line, and the
// part after it would be read as a line of its own.
bool fits_a_line(std::string_view folder) {
  return folder.find_first_of("\r\n") == std::string_view::npos;
}

std::string tool_ini_path(const char* dir) {
  return platform::files::join(dir ? dir : "", kToolIniName);
}

}  // namespace

void record_folder(const char* iniPath, const char* folder, bool restore) {
  if (iniPath == nullptr || *iniPath == '\0') return;
  // The arguments are fixed-size fields of the target block that may be full to the last byte, so
  // the length is bounded by the field and not by a terminator.
  const std::string path(iniPath, strnlen(iniPath, sizeof BackupTargetBlock{}.iniPath));
  const std::string dir(folder, strnlen(folder, sizeof BackupTargetBlock{}.folder));
  if (!fits_a_line(dir)) {
    put_log("record_folder", __LINE__, text_printf("Invalid folder : %s", dir.c_str()));
    return;
  }
  // The other line must be read before the write below replaces the file.
  std::string kept = kept_line(path, restore ? kBackupPathKey : kRestorePathKey, kRecordPiece);
  std::string content;
  if (restore) {
    // The kept line may lack its line end; the new one must still start a line of its own.
    if (!kept.empty() && kept.back() != '\n') kept += '\n';
    content = kept + kRestorePathKey + dir;
  } else {
    content = std::string(kBackupPathKey) + dir + "\n" + kept;
  }
  platform::files::write_file_atomically(path, content, kIniMode);
}

}  // namespace settings

using settings::put_log;
using settings::text_printf;

extern "C" int read_bkup_rstr_config(const char* dir, int which, char* folder) {
  // The caller's buffer must hold 256 bytes. It is cleared first, so it reads as an empty string
  // after a failure.
  std::memset(folder, 0, 256);
  // Only 0 selects the backup folder; any other value means the restore folder.
  const char* key = which == 0 ? kBackupPathKey : kRestorePathKey;
  const std::string path = settings::tool_ini_path(dir);
  bool opened = false;
  const std::string line = settings::kept_line(path, key, settings::kToolPiece, &opened);
  if (!opened) {
    put_log("read_bkup_rstr_config", __LINE__, text_printf("fopen error : %s", path.c_str()));
    return -1;
  }
  const std::string value = ini_line_value(line, key);
  if (value.empty()) {
    put_log("read_bkup_rstr_config", __LINE__,
            text_printf("can't get directory(%s) : %s", key, path.c_str()));
    return -1;
  }
  platform::files::copy_bounded(folder, 256, value);
  return 0;
}

extern "C" void write_bkup_rstr_config(const char* dir, const char* folder, int which) {
  const char* key = which == 0 ? kBackupPathKey : kRestorePathKey;
  const char* other = which == 0 ? kRestorePathKey : kBackupPathKey;
  const std::string path = settings::tool_ini_path(dir);
  // A null folder is checked as an empty one and passes, so `folder` is not null where it is
  // logged.
  if (!settings::fits_a_line(folder ? folder : "")) {
    put_log("write_bkup_rstr_config", __LINE__, text_printf("Invalid folder : %s", folder));
    return;
  }
  bool opened = false;
  std::string kept = settings::kept_line(path, other, settings::kToolPiece, &opened);
  // Not fatal: on the first use there is no file yet, and the write below creates it with the new
  // line alone.
  if (!opened) {
    put_log("write_bkup_rstr_config", __LINE__,
            text_printf("fopen(read) error : %s", path.c_str()));
  }
  const std::string content = std::string(key) + (folder ? folder : "") + "\n" + kept;
  if (!platform::files::write_file_atomically(path, content, settings::kIniMode)) {
    put_log("write_bkup_rstr_config", __LINE__,
            text_printf("fopen(write) error : %s", path.c_str()));
  }
}
