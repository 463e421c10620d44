#pragma once
// Data exchange between a dialog's members and its controls, in one direction per pass:
// saving reads the controls into the members, loading writes the members into the controls.
#include <string>

namespace platform::ui {

class Dialog;

class DataExchange {
 public:
  DataExchange(Dialog& dialog, bool saving) : dialog_(dialog), saving_(saving) {}

  bool saving() const { return saving_; }
  bool failed() const { return failed_; }

  void text(int id, std::string& value);
  // Decimal text; a text that is not a whole number fails the pass, puts the focus on the
  // control and leaves the member as it was.
  void number(int id, int& value);
  void check(int id, int& value);        // 1 checked, 0 not
  void radio(int first_id, int& value);  // index within the group, -1 none
  void combo_index(int id, int& value);  // -1 none

 private:
  Dialog& dialog_;
  bool saving_;
  bool failed_ = false;
};

}  // namespace platform::ui
