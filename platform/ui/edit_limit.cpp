/*
 * Finds what a user's edit inserted by stripping the common prefix and suffix of the old and new
 * text, then applies the digit rule and the byte limit to that part alone. What is kept goes back
 * between the untouched ends; when a non-empty insertion is refused whole, the old text returns.
 */
#include "platform/ui/edit_limit.h"

#include <QList>
#include <algorithm>

namespace platform::ui {
namespace {

int char_bytes(char32_t c, bool multi_line) {
  if (c == U'\n') return multi_line ? 2 : 1;
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return 4;
}

}  // namespace

int edit_byte_length(const QString& text, bool multi_line) {
  int n = 0;
  for (char32_t c : text.toUcs4()) n += char_bytes(c, multi_line);
  return n;
}

ClippedEdit clip_user_edit(const QString& before, const QString& after, const EditRule& rule) {
  // The edit replaced before[prefix, before.size() - suffix) with after[prefix, after.size() -
  // suffix).
  const int shorter = static_cast<int>(std::min(before.size(), after.size()));
  int prefix = 0;
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  int suffix = 0;
  // Stopping at shorter - prefix keeps the two ends from overlapping: "aa" to "aaa" gives prefix
  // 2, suffix 0 and one inserted "a".
  while (suffix < shorter - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  // Never cut a surrogate pair apart at the seams.
  if (prefix > 0 && after[prefix - 1].isHighSurrogate()) --prefix;
  if (suffix > 0 && after[after.size() - suffix].isLowSurrogate()) --suffix;

  const QString inserted = after.mid(prefix, after.size() - prefix - suffix);
  const QString head = before.left(prefix);
  const QString tail = before.right(suffix);
  ClippedEdit out{after, static_cast<int>(after.size() - suffix), false};

  QString kept;
  if (rule.digits_only &&
      std::any_of(inserted.begin(), inserted.end(), [](QChar c) { return c < u'0' || c > u'9'; })) {
    kept.clear();
  } else if (rule.byte_limit > 0) {
    // Goes negative when the ends alone exceed the limit; then no character fits.
    int room = rule.byte_limit - edit_byte_length(head + tail, rule.multi_line);
    for (char32_t c : inserted.toUcs4()) {
      const int n = char_bytes(c, rule.multi_line);
      if (n > room) break;
      room -= n;
      kept += QString::fromUcs4(&c, 1);
    }
  } else {
    kept = inserted;
  }
  // A pure deletion inserts nothing, so it passes here even while the text is still over the
  // limit.
  if (kept.size() == inserted.size()) return out;
  // Nothing of the insertion fits: the whole edit is refused, as a full field refuses a key.
  if (kept.isEmpty()) return ClippedEdit{before, static_cast<int>(prefix), true};
  // With limit 4 and "cd" of "abcd" replaced by "xyz", room is 2, the result "abxy" and the caret
  // at 4.
  return ClippedEdit{head + kept + tail, static_cast<int>(prefix + kept.size()), true};
}

}  // namespace platform::ui
