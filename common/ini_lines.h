#pragma once
// The files of the last backup and restore folders ("backup_config.ini" of the pages,
// "bkup_rstr_config.ini" of outside tools) hold lines "BACKUP_PATH=folder" and
// "RESTORE_PATH=folder". A line belongs to a key only when it starts with it: a folder may hold
// the other key's text.
#include <cstddef>
#include <cstdio>
#include <string>

inline constexpr const char* kBackupPathKey = "BACKUP_PATH=";
inline constexpr const char* kRestorePathKey = "RESTORE_PATH=";

enum class IniLine { kFirst, kLast };

// The first or last line of the open file that starts with key, as read (its line end
// included), reading pieces of at most pieceSize - 1 bytes as fgets does; empty when none. A
// longer line is its first piece; the pieces after it are passed over.
std::string find_ini_line(std::FILE* file, const char* key, size_t pieceSize,
                          IniLine which = IniLine::kFirst);

// The folder of a key's line: the text after the key, up to the line end.
std::string ini_line_value(const std::string& line, const char* key);
