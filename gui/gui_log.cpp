/*
 * Appends time-stamped lines to the program's log and moves the content to a backup once the line
 * limit is reached. InitGuiLog has to run first: it sets the two paths and takes the starting
 * count from the existing file, so the limit holds across runs. WriteGuiLog then opens and closes
 * the file for each message.
 */
#include "gui/gui_log.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "gui/desktop_facts.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

constexpr size_t kPathBytes = 300;
constexpr int kMaxLines = 10000;
constexpr size_t kPieceChars = 299;
constexpr size_t kTextBytes = 2047;

std::string g_logPath;
std::string g_backupPath;
int g_lineCount = 0;

// Lines of the file, counted as the reader sees them: pieces of at most 299 characters.
int CountPieces(const std::string& path) {
  platform::files::UniqueFile file = platform::files::open_file(path, "r");
  if (!file) return 0;
  int count = 0;
  char buffer[kPieceChars + 1];
  while (platform::files::read_line(file.get(), buffer, sizeof buffer)) ++count;
  return count;
}

}  // namespace

void InitGuiLog() {
  std::string folder;
  // A folder too long for the path buffers is treated as missing rather than cut.
  const size_t room = kPathBytes - std::strlen("/logs/OrrinUtil.txt");
  // The suffix takes 19 of the 300 bytes, which leaves 281 for the folder; the backup's name is
  // equally long, so one limit serves both.
  ReadInstallFolder(folder, room);
  g_logPath = JoinInstallPath(folder, "logs\\OrrinUtil.txt");
  g_backupPath = JoinInstallPath(folder, "logs\\OrrinUtil.bak");
  g_lineCount = CountPieces(g_logPath);
}

int WriteGuiLog(const char* function, int line, const char* text) {
  platform::files::UniqueFile file;
  if (g_lineCount < kMaxLines) {
    file = platform::files::open_file(g_logPath, "a");
    ++g_lineCount;
  } else {
    // The copy has to come before the "w" open, which empties the log. Each roll-over replaces the
    // previous backup.
    std::string previous;
    if (platform::files::read_file(g_logPath, previous)) {
      platform::files::write_file_atomically(g_backupPath, previous, 0644);
    }
    file = platform::files::open_file(g_logPath, "w");
    g_lineCount = 0;
  }
  if (!file) return 0;

  const std::time_t now = platform::clock::wall_time();
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  // Building a std::string from a null pointer is undefined, so null becomes empty text.
  std::string message = text != nullptr ? text : "";
  message.resize(platform::files::utf8_prefix(message, kTextBytes));
  std::fprintf(file.get(), "%s : %s(%d) : %s\n", stamp, function != nullptr ? function : "", line,
               message.c_str());
  return 0;
}

// The pointer stays valid until InitGuiLog assigns the path again.
const char* GuiLogPath() { return g_logPath.c_str(); }
const char* GuiLogBackupPath() { return g_backupPath.c_str(); }
