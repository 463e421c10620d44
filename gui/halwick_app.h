#pragma once
// The application: one copy at a time, the desktop facts, the program log, the library's
// access log, the machine's identification, then the main dialog.
#include <cstdint>

#include "platform/named_mutex.h"

class CHalwickDlg;

// The program's exit status: how its start went. 1 is left to what ends the program from outside
// its own code (the toolkit when the display goes away, a sanitizer's report in a test build).
enum ProgramExit : int {
  kExitNormal = 0,           // the main dialog ran and was closed
  kExitNoInformation = 2,    // "Failed to get information.": the machine could not be identified
  kExitNotTarget = 3,        // "Not a target device."
  kExitAlreadyRunning = 4,   // another copy holds the instance lock; nothing was shown
  kExitLockUnavailable = 5,  // the instance lock cannot be made: a box and a line say why
  kExitNoDisplay = 6,        // the toolkit cannot reach its display: a line says which
};

// 1 when this process is the first to hold the named mutex, 0 otherwise; the first holder
// keeps its handle for the life of the process. With `error`, 0 there means that another process
// holds it, an errno that it cannot be made.
int CheckSingleInstance(const char* name, int* error = nullptr);

// Whether the toolkit can show windows, asked before its application object is made (which ends
// the process when it cannot); when not, one line on standard error names the display and where
// its name came from.
bool CheckDisplay(int argc, char** argv);

class CHalwickApp {
 public:
  virtual ~CHalwickApp() = default;
  // Runs the whole program; always false, so nothing runs after it.
  bool InitInstance();
  // After InitInstance, as the program ends; returns the exit status (ProgramExit). When a
  // page's library call still waits for the BMC, the process ends here at once: it neither waits
  // for the call nor tears down, under it, the state it uses.
  int ExitInstance();

 protected:
  virtual intptr_t RunMainDialog(CHalwickDlg& dlg);

 private:
  ProgramExit m_exit = kExitNormal;
};

extern CHalwickApp theApp;
