/*
 * Moves each value between a dialog member and its control, the direction fixed for the whole pass
 * by saving_. Dialog::update_data() makes one object per pass and reads failed() at the end.
 */
#include "platform/ui/data_exchange.h"

#include <charconv>

#include "platform/ui/dialog.h"

namespace platform::ui {

void DataExchange::text(int id, std::string& value) {
  if (saving_)
    value = dialog_.get_text(id);
  else
    dialog_.set_text(id, value);
}

void DataExchange::number(int id, int& value) {
  if (!saving_) {
    dialog_.set_text(id, std::to_string(value));
    return;
  }
  const std::string text = dialog_.get_text(id);
  size_t b = text.find_first_not_of(" \t");
  size_t e = text.find_last_not_of(" \t");
  int parsed = 0;
  if (b != std::string::npos) {
    const char* first = text.data() + b;
    const char* last = text.data() + e + 1;
    // from_chars() takes a minus sign but no plus, so a leading plus is stepped over.
    if (*first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, parsed);
    // "12a" parses but stops before last; 99999999999 reaches last with an out of range error.
    if (ec == std::errc() && end == last) {
      value = parsed;
      return;
    }
  }
  failed_ = true;
  dialog_.set_focus(id);
}

void DataExchange::check(int id, int& value) {
  if (saving_)
    value = dialog_.get_check(id);
  else
    dialog_.set_check(id, value);
}

void DataExchange::radio(int first_id, int& value) {
  if (saving_)
    value = dialog_.get_radio(first_id);
  else
    dialog_.set_radio(first_id, value);
}

void DataExchange::combo_index(int id, int& value) {
  if (saving_)
    value = dialog_.combo_selection(id);
  else
    dialog_.combo_select(id, value);
}

}  // namespace platform::ui
