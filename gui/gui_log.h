#pragma once
// The program's own log "logs\OrrinUtil.txt" under the installation folder, with one
// roll-over generation "logs\OrrinUtil.bak" after 10000 lines.

void InitGuiLog();
// One line "time : function(line) : text"; always 0.
int WriteGuiLog(const char* function, int line, const char* text);

// The paths InitGuiLog chose (for tests and the main dialog's own use).
const char* GuiLogPath();
const char* GuiLogBackupPath();
