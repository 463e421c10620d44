// Reads a resource script: a small preprocessor (#include, #define of object-like macros,
// #ifdef/#ifndef/#else/#endif, #undef, #pragma), then the resource statements.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/rc/rc_model.h"

namespace rc {
namespace {

namespace fs = std::filesystem;

enum class TokenKind { Identifier, Number, String, Punct, End };

// One unit of the script after preprocessing. where is the place of use, so a token that came out
// of a macro points at the line that named the macro.
struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;   // identifier or punctuation; the decoded bytes of a string
  int64_t value = 0;  // numbers
  Location where;
};

// ok tells whether the file could be opened; an empty file is ok and gives an empty string.
std::string read_file(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Checks the lead byte and then the number of continuation bytes it calls for. For E3 81 82 the
// lead gives n = 2, both followers match 10xxxxxx, and i moves on by 3. A sequence cut off by the
// end of the string fails.
bool valid_utf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    if (c < 0x80)
      n = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      n = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      n = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      n = 3;
    else
      return false;
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

// Replaces comments by blanks, keeping newlines so line numbers stay right.
std::string strip_comments(const std::string& text) {
  std::string out = text;
  size_t i = 0;
  while (i < out.size()) {
    char c = out[i];
    // Quoted text is stepped over, so the slashes in "a//b" do not start a comment. The scan of a
    // literal stops at the end of the line if no closing quote comes.
    if (c == '"' || c == '\'') {
      char quote = c;
      ++i;
      while (i < out.size() && out[i] != '\n') {
        // The backslash and the character after it are passed together: an escaped quote does not
        // close the literal, and a literal continued by a backslash at the line end goes on in the
        // next line.
        if (out[i] == '\\' && i + 1 < out.size()) {
          i += 2;
          continue;
        }
        if (out[i] == quote) {
          // A doubled quote stands for one quote inside the text and does not end it, the same
          // rule as in read_string.
          if (quote == '"' && i + 1 < out.size() && out[i + 1] == '"') {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      ++i;
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
    } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
      // Both opening characters are blanked first, so that the '*' of the opening cannot serve as
      // the '*' of the closing mark. A comment that is not closed blanks the rest of the file
      // except its newlines.
      out[i] = out[i + 1] = ' ';
      i += 2;
      while (i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/')) {
        if (out[i] != '\n') out[i] = ' ';
        ++i;
      }
      if (i < out.size()) out[i] = out[i + 1] = ' ', i += 2;
    } else {
      ++i;
    }
  }
  return out;
}

// Turns a script and its includes into one flat token list with macros already replaced. read goes
// through a file line by line, passes '#' lines to directive and the rest to tokenize_line;
// include calls read again, so macros and tokens gather in the same members across files. An
// object serves for one run, which moves the token list out.
class Preprocessor {
 public:
  explicit Preprocessor(std::vector<std::string> include_dirs)
      : include_dirs_(std::move(include_dirs)) {}

  std::vector<Token> run(const std::string& path) {
    read(path, Location{path, 0}, 0);
    // The closing End token keeps the list from being empty; Parser relies on that when it clamps
    // its position to the last token.
    Token end;
    end.kind = TokenKind::End;
    end.where = last_;
    tokens_.push_back(end);
    return std::move(tokens_);
  }

  // Filled by read in the order of reading, so a file included twice is listed twice.
  std::vector<std::string> dependencies;

 private:
  struct Macro {
    std::vector<Token> body;
    Location where;
  };

  // Headers count for their directives alone: their other lines, such as C++ declarations, are
  // skipped and give no tokens.
  static bool is_header(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".hh";
  }

  void read(const std::string& path, const Location& from, int depth) {
    // The script itself has depth 0, so depth 33 is the first one refused. This is what stops a
    // file that includes itself.
    if (depth > 32) throw Error(from, "includes nested too deeply");
    bool ok = false;
    std::string text = read_file(path, ok);
    if (!ok) throw Error(from, "cannot read \"" + path + "\"");
    dependencies.push_back(fs::absolute(path).lexically_normal().string());
    // A UTF-8 byte order mark would otherwise be met as an unexpected character in the first line.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    text = strip_comments(text);
    bool header = is_header(path);

    // Each entry: is this branch active, has a branch of this #if been taken.
    std::vector<std::pair<bool, bool>> conditions;
    auto active = [&] {
      // A line counts if each enclosing condition is active; with no condition open, all_of over
      // the empty list gives true.
      return std::all_of(conditions.begin(), conditions.end(), [](auto& c) { return c.first; });
    };

    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      ++number;
      Location where{path, number};
      last_ = where;
      int extra = 0;
      while (!line.empty() && line.back() == '\\') {
        std::string next;
        if (!std::getline(lines, next)) break;
        line.pop_back();
        line += next;
        ++extra;
      }
      size_t first = line.find_first_not_of(" \t\r");
      if (first != std::string::npos && line[first] == '#') {
        // Directives are passed on in inactive parts too, because nested #ifdef and #endif still
        // have to be paired there.
        directive(line.substr(first + 1), where, conditions, active(), depth);
      } else if (!header && active()) {
        tokenize_line(line, where, tokens_, true);
      }
      number += extra;
    }
    // The conditions belong to this one call of read, so a condition must be closed in the file
    // that opened it.
    if (!conditions.empty())
      throw Error(Location{path, number}, "#ifdef or #ifndef without #endif");
    last_ = Location{path, number};  // where an unfinished statement is reported
  }

  // Handles the text after '#'. The conditionals come before the test of active and keep the stack
  // balanced; the other directives take effect in active parts only.
  void directive(const std::string& rest, const Location& where,
                 std::vector<std::pair<bool, bool>>& conditions, bool active, int depth) {
    std::istringstream in(rest);
    std::string name;
    in >> name;
    std::string argument;
    std::getline(in, argument);
    size_t a = argument.find_first_not_of(" \t\r");
    argument = a == std::string::npos ? "" : argument.substr(a);
    while (!argument.empty() &&
           (argument.back() == ' ' || argument.back() == '\t' || argument.back() == '\r'))
      argument.pop_back();

    if (name == "ifdef" || name == "ifndef") {
      bool defined = macros_.count(first_word(argument, where)) != 0;
      bool taken = name == "ifdef" ? defined : !defined;
      // The pair starts as active and taken alike. An #ifdef of an unknown name gives (false,
      // false), and #else turns that into (true, true); a known name gives (true, true), and #else
      // turns it into (false, true).
      conditions.emplace_back(taken, taken);
      return;
    }
    if (name == "else") {
      if (conditions.empty()) throw Error(where, "#else without #ifdef");
      conditions.back().first = !conditions.back().second;
      conditions.back().second = true;
      return;
    }
    if (name == "endif") {
      if (conditions.empty()) throw Error(where, "#endif without #ifdef");
      conditions.pop_back();
      return;
    }
    // Past this point an inactive part is ignored, so an #error or an unknown directive inside it
    // does no harm.
    if (!active) return;
    if (name == "include") {
      include(argument, where, depth);
    } else if (name == "define") {
      define(argument, where);
    } else if (name == "undef") {
      macros_.erase(first_word(argument, where));
    } else if (name == "pragma") {
      // once, code_page: nothing to do (scripts are UTF-8; a header read twice only redefines).
    } else if (name == "error") {
      throw Error(where, "#error " + argument);
    } else {
      throw Error(where, "unsupported preprocessor directive #" + name);
    }
  }

  // Returns the leading letters, digits and underscores and ignores what follows, so a trailing
  // remark after the name in #ifdef or #undef is allowed.
  static std::string first_word(const std::string& argument, const Location& where) {
    size_t end = 0;
    while (end < argument.size() &&
           (std::isalnum(static_cast<unsigned char>(argument[end])) || argument[end] == '_'))
      ++end;
    if (end == 0) throw Error(where, "a macro name is missing");
    return argument.substr(0, end);
  }

  void include(const std::string& argument, const Location& where, int depth) {
    if (argument.size() < 2 || !((argument.front() == '"' && argument.back() == '"') ||
                                 (argument.front() == '<' && argument.back() == '>')))
      throw Error(where, "#include needs \"file\" or <file>");
    std::string name = argument.substr(1, argument.size() - 2);
    std::vector<fs::path> candidates;
    // The quoted form looks first in the folder of the file that holds the #include, then in the
    // include folders in their given order; the angle form uses the include folders alone. The
    // first regular file wins.
    if (argument.front() == '"') candidates.push_back(fs::path(where.file).parent_path() / name);
    for (const auto& dir : include_dirs_) candidates.push_back(fs::path(dir) / name);
    for (const auto& candidate : candidates) {
      if (fs::is_regular_file(candidate)) {
        // The place of the #include goes along, so an unreadable file is reported where it was
        // asked for.
        read(candidate.lexically_normal().string(), where, depth + 1);
        return;
      }
    }
    throw Error(where, "cannot find include file \"" + name + "\"");
  }

  void define(const std::string& argument, const Location& where) {
    std::string name = first_word(argument, where);
    // The parenthesis counts only directly after the name: "A(x)" is refused, while "A (1)"
    // defines A as the three tokens ( 1 ).
    if (argument.size() > name.size() && argument[name.size()] == '(')
      throw Error(where, "function-like macro " + name + " is not supported");
    Macro macro;
    macro.where = where;
    // The body is stored without expanding the names in it, so a macro may use another one that is
    // defined later. A body with a character that tokenize_line does not know throws, in a header
    // too.
    tokenize_line(argument.substr(name.size()), where, macro.body, false);
    // The id headers are shared by the scripts and the code: a name given a second value would
    // give the script another id than the code uses.
    auto it = macros_.find(name);
    if (it != macros_.end() && !same_body(it->second.body, macro.body)) {
      throw Error(where, name + " redefined with another value (first defined at " +
                             it->second.where.file + ":" + std::to_string(it->second.where.line) +
                             ")");
    }
    macros_[name] = std::move(macro);
  }

  // Compares spelling as well as value, so a redefinition from 16 to 0x10 is refused although the
  // numbers are equal. The places of the tokens are left out, which lets the same header be read
  // twice.
  static bool same_body(const std::vector<Token>& a, const std::vector<Token>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Token& x, const Token& y) {
      return x.kind == y.kind && x.text == y.text && x.value == y.value;
    });
  }

  // Replaces a name by its body, and the names in that body in turn. With ID_A as 100 and ID_B as
  // (ID_A + 1), the token ID_B comes out as ( 100 + 1 ).
  void expand(const Token& token, std::vector<Token>& out, std::set<std::string>& expanding) {
    auto it = macros_.find(token.text);
    if (token.kind != TokenKind::Identifier || it == macros_.end() || expanding.count(token.text)) {
      out.push_back(token);
      return;
    }
    // A name is not expanded again inside its own body, so two macros that name each other end
    // instead of recursing forever. It is released afterwards, so the next use on the line expands
    // again.
    expanding.insert(token.text);
    for (Token body : it->second.body) {
      // Faults found later by the parser then point at the script line and not at the #define.
      body.where = token.where;
      expand(body, out, expanding);
    }
    expanding.erase(token.text);
  }

  // Appends the tokens of one logical line to out. With expand_macros false, as for macro bodies,
  // names stay as they are; for script lines each token goes through expand.
  void tokenize_line(const std::string& line, const Location& where, std::vector<Token>& out,
                     bool expand_macros) {
    size_t i = 0;
    while (i < line.size()) {
      unsigned char c = static_cast<unsigned char>(line[i]);
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++i;
        continue;
      }
      Token token;
      token.where = where;
      // The wide-string prefix is accepted and dropped: L"x" and "x" give the same token.
      if (c == '"' || ((c == 'L' || c == 'l') && i + 1 < line.size() && line[i + 1] == '"')) {
        if (c != '"') ++i;
        token.kind = TokenKind::String;
        token.text = read_string(line, i, where);
      } else if (std::isdigit(c)) {
        token.kind = TokenKind::Number;
        size_t start = i;
        int base = 10;
        if (c == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
          base = 16;
          i += 2;
        }
        uint64_t value = 0;
        size_t digits = 0;
        // Hexadecimal digits are accepted for both bases, and a digit too high for the base ends
        // the loop. "12ab" stops at 'a' with the value 12 and is then refused below, since a
        // letter follows the number. A leading zero does not change the base: 010 is 10.
        while (i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i]))) {
          char d = line[i];
          int v =
              std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (std::tolower(d) - 'a' + 10);
          if (v >= base) break;
          value = value * base + v;
          // Testing after each digit keeps the 64-bit value from overflowing, however long the
          // number is.
          if (value > 0xFFFFFFFFull)
            throw Error(where, "number too large: " + line.substr(start, i + 1 - start));
          ++i;
          ++digits;
        }
        if (digits == 0) throw Error(where, "malformed number");
        // Suffixes as in 100L or 1UL are passed over; they stay in the token's text but do not
        // change its value.
        while (i < line.size() &&
               (line[i] == 'L' || line[i] == 'l' || line[i] == 'U' || line[i] == 'u'))
          ++i;
        if (i < line.size() &&
            (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_'))
          throw Error(where, "malformed number: " + line.substr(start, i + 1 - start));
        token.value = static_cast<int64_t>(value);
        token.text = line.substr(start, i - start);
      } else if (std::isalpha(c) || c == '_') {
        token.kind = TokenKind::Identifier;
        size_t start = i;
        while (i < line.size() &&
               (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_'))
          ++i;
        token.text = line.substr(start, i - start);
      } else if (std::string("{},|()+-~&").find(static_cast<char>(c)) != std::string::npos) {
        token.kind = TokenKind::Punct;
        token.text = std::string(1, static_cast<char>(c));
        ++i;
      } else {
        throw Error(where, std::string("unexpected character '") + static_cast<char>(c) + "'");
      }
      if (expand_macros) {
        // A fresh set for each token: the guard against recursion applies within one expansion and
        // not between neighbours.
        std::set<std::string> expanding;
        expand(token, out, expanding);
      } else {
        out.push_back(token);
      }
    }
  }

  // A string literal from the opening quote; "" stands for one quote.
  static std::string read_string(const std::string& line, size_t& i, const Location& where) {
    std::string text;
    // On entry i stands on the opening quote; on return it stands just past the closing one.
    ++i;
    for (;;) {
      if (i >= line.size()) throw Error(where, "unterminated string");
      char c = line[i];
      if (c == '"') {
        // Two literals written without a gap are therefore one: "a""b" gives a"b. With a blank
        // between them they are two tokens, which the parser joins to ab.
        if (i + 1 < line.size() && line[i + 1] == '"') {
          text += '"';
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      if (c != '\\') {
        text += c;
        ++i;
        continue;
      }
      if (i + 1 >= line.size()) throw Error(where, "unterminated string");
      char e = line[i + 1];
      i += 2;
      switch (e) {
        case 'n':
          text += '\n';
          break;
        case 't':
          text += '\t';
          break;
        case 'r':
          text += '\r';
          break;
        case 'a':
          text += '\a';
          break;
        case '\\':
          text += '\\';
          break;
        case '"':
          text += '"';
          break;
        case '\'':
          text += '\'';
          break;
        case 'x': {
          // At most two digits are taken, so "\x41B" is the byte 0x41 followed by the letter B.
          int value = 0, digits = 0;
          while (digits < 2 && i < line.size() &&
                 std::isxdigit(static_cast<unsigned char>(line[i]))) {
            char d = line[i++];
            value = value * 16 + (std::isdigit(static_cast<unsigned char>(d))
                                      ? d - '0'
                                      : std::tolower(d) - 'a' + 10);
            ++digits;
          }
          if (digits == 0) throw Error(where, "\\x needs hexadecimal digits");
          text += static_cast<char>(value);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            // Up to three octal digits, the first one already read: \101 gives 1, then 8, then 65.
            int value = e - '0', digits = 1;
            while (digits < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7') {
              value = value * 8 + (line[i++] - '0');
              ++digits;
            }
            text += static_cast<char>(value);
          } else {
            throw Error(where, std::string("unknown escape \\") + e + " in string");
          }
      }
    }
    // The test runs on the decoded bytes, so escapes may spell a character byte by byte, but the
    // whole sequence must stand in this one literal, before adjacent literals are joined.
    if (!valid_utf8(text)) throw Error(where, "string is not valid UTF-8");
    return text;
  }

  std::vector<std::string> include_dirs_;
  // Shared by the script and its includes; conditions in any file see the names defined up to that
  // point.
  std::map<std::string, Macro> macros_;
  std::vector<Token> tokens_;
  // The line read last, and at the end of a file its last line; run gives it to the End token, so
  // "found end of file" has a place.
  Location last_;
};

// Words match exactly and in upper or lower case as written; a quoted string with the same text is
// not a keyword.
bool keyword(const Token& t, const char* word) {
  return t.kind == TokenKind::Identifier && t.text == word;
}

bool punct(const Token& t, const char* p) { return t.kind == TokenKind::Punct && t.text == p; }

std::string describe(const Token& t) {
  switch (t.kind) {
    case TokenKind::End:
      return "end of file";
    case TokenKind::String:
      return "string \"" + t.text + "\"";
    default:
      return "'" + t.text + "'";
  }
}

// Style bits that the parser adds by itself. kCaption contains the bit of kBorder, so a dialog
// with a caption has the border bit as well.
constexpr uint32_t kChild = 0x40000000u, kVisible = 0x10000000u, kTabStop = 0x00010000u,
                   kGroup = 0x00020000u, kBorder = 0x00800000u, kPopup = 0x80000000u,
                   kSysMenu = 0x00080000u, kCaption = 0x00C00000u, kSetFont = 0x40u;

// A recursive-descent parser over the finished token list: statement picks the resource by its
// leading words, and each resource method consumes its own tokens through the BEGIN and END pair.
// Results go straight into the caller's Script, which must outlive the parser. The first fault
// throws Error and leaves the Script partly filled.
class Parser {
 public:
  Parser(std::vector<Token> tokens, Script& script) : tokens_(std::move(tokens)), script_(script) {}

  void run() {
    while (peek().kind != TokenKind::End) statement();
  }

 private:
  // Looking past the end gives the End token again, so callers need no bounds check.
  const Token& peek(size_t ahead = 0) const {
    return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
  }
  // Stays on End once it is reached. The reference remains valid after the move, because the token
  // list is not changed during parsing; statement and control rely on that.
  const Token& next() {
    const Token& t = peek();
    if (pos_ < tokens_.size() - 1) ++pos_;
    return t;
  }
  // The accept methods consume a token only on a match and report it; the expect methods throw
  // instead. This lets optional parts be tried one after another.
  bool accept_punct(const char* p) {
    if (!punct(peek(), p)) return false;
    next();
    return true;
  }
  bool accept_keyword(const char* w) {
    if (!keyword(peek(), w)) return false;
    next();
    return true;
  }
  void expect_punct(const char* p) {
    if (!accept_punct(p))
      throw Error(peek().where, std::string("expected '") + p + "' but found " + describe(peek()));
  }
  void expect_comma() { expect_punct(","); }
  void expect_begin() {
    if (!accept_keyword("BEGIN") && !accept_punct("{"))
      throw Error(peek().where, "expected BEGIN but found " + describe(peek()));
  }
  bool accept_end() { return accept_keyword("END") || accept_punct("}"); }
  [[noreturn]] void fail(const std::string& message) { throw Error(peek().where, message); }

  // Needs at least one string token and joins those that follow, which allows a long text to be
  // split over several lines.
  std::string string_literal() {
    if (peek().kind != TokenKind::String) fail("expected a string but found " + describe(peek()));
    std::string text = next().text;
    while (peek().kind == TokenKind::String) text += next().text;  // adjacent literals join
    return text;
  }

  // Expressions: numbers and defined names with ( ) unary - ~ NOT, binary + - & |.
  int64_t primary() {
    const Token& t = peek();
    if (t.kind == TokenKind::Number) return next().value;
    if (accept_punct("(")) {
      // Parentheses start again at the lowest precedence.
      int64_t v = expression();
      expect_punct(")");
      return v;
    }
    if (accept_punct("-")) return -primary();
    if (accept_punct("~") || accept_keyword("NOT")) return ~primary();
    // Macros were replaced before parsing, so a name that is still here has no definition at this
    // point of the script.
    if (t.kind == TokenKind::Identifier) fail("undefined name " + t.text);
    fail("expected a number but found " + describe(t));
  }
  // Works from left to right: 10 - 3 - 2 is 5.
  int64_t additive() {
    int64_t v = primary();
    for (;;) {
      if (accept_punct("+"))
        v += primary();
      else if (accept_punct("-"))
        v -= primary();
      else
        return v;
    }
  }
  // '&' binds weaker than '+' and '-' but stronger than '|', so 1 | 6 & 3 + 1 is 1 | (6 & 4),
  // which is 5.
  int64_t conjunction() {
    int64_t v = additive();
    while (accept_punct("&")) v &= additive();
    return v;
  }
  int64_t expression() {
    int64_t v = conjunction();
    while (accept_punct("|")) v |= conjunction();
    return v;
  }
  // The limits are tested on the 64-bit value before the callers narrow it, so 65536 is refused as
  // an id and does not become 0. The place is taken before parsing so that the message points at
  // the start of the expression.
  int64_t ranged(int64_t low, int64_t high, const char* what) {
    Location where = peek().where;
    int64_t v = expression();
    if (v < low || v > high)
      throw Error(where, std::string(what) + " " + std::to_string(v) + " out of range " +
                             std::to_string(low) + " to " + std::to_string(high));
    return v;
  }
  int16_t coordinate() { return static_cast<int16_t>(ranged(-32768, 32767, "dialog unit value")); }
  // Zero is refused, which keeps a control's image_id of 0 free to mean that no picture was given.
  int32_t resource_id() { return static_cast<int32_t>(ranged(1, 65535, "resource id")); }

  // A style: each term OR'd into the defaults, or with NOT taken out of them.
  uint32_t style(uint32_t value) {
    do {
      // NOT has to be taken here, before conjunction: in primary it would complement the bits, and
      // the OR would then set nearly all of them. From 0x50000000, "NOT 0x10000000 | 0x1" gives
      // first 0x40000000 and then 0x40000001.
      bool remove = accept_keyword("NOT");
      uint32_t bits = static_cast<uint32_t>(conjunction());
      value = remove ? (value & ~bits) : (value | bits);
    } while (accept_punct("|"));
    return value;
  }

  uint16_t language() {
    Location where = peek().where;
    int64_t primary_id = expression();
    expect_comma();
    int64_t sub = expression();
    // The sublanguage goes above the ten bits of the primary language: 9 with 1 gives 1024 + 9 =
    // 1033, and 17 with 1 gives 1041.
    uint16_t id = static_cast<uint16_t>((sub << 10) | primary_id);
    if (id != static_cast<uint16_t>(platform::resources::Language::English) &&
        id != static_cast<uint16_t>(platform::resources::Language::Japanese))
      throw Error(where, "language " + std::to_string(id) +
                             " is neither English (1033) nor Japanese (1041)");
    return id;
  }

  // These words are accepted and dropped; nothing about them is stored in the Script.
  void skip_memory_flags() {
    static const std::set<std::string> flags = {"DISCARDABLE", "MOVEABLE", "FIXED",
                                                "PURE",        "IMPURE",   "PRELOAD",
                                                "LOADONCALL",  "SHARED",   "NONSHARED"};
    while (peek().kind == TokenKind::Identifier && flags.count(peek().text)) next();
  }

  void statement() {
    if (accept_keyword("LANGUAGE")) {
      // Holds for the resources that follow until the next such statement. A LANGUAGE inside a
      // resource's own header changes that resource alone.
      language_ = language();
      return;
    }
    if (accept_keyword("STRINGTABLE")) {
      string_table();
      return;
    }
    Location where = peek().where;
    int32_t id = resource_id();
    // The id comes before the type, so both are read before the type decides which method goes on.
    const Token& type = next();
    if (type.kind != TokenKind::Identifier)
      throw Error(type.where, "expected a resource type but found " + describe(type));
    skip_memory_flags();
    if (type.text == "DIALOGEX") {
      dialog(id, where);
    } else if (type.text == "BITMAP" || type.text == "ICON") {
      image(id, type.text == "ICON", where);
    } else if (type.text == "VERSIONINFO") {
      version(id, where);
    } else {
      throw Error(type.where, "unsupported resource type " + type.text);
    }
  }

  // LANGUAGE, CHARACTERISTICS and VERSION between a resource's header and its BEGIN.
  bool common_option(uint16_t& lang) {
    if (accept_keyword("LANGUAGE")) {
      lang = language();
      return true;
    }
    if (accept_keyword("CHARACTERISTICS") || accept_keyword("VERSION")) {
      expression();
      return true;
    }
    return false;
  }

  void string_table() {
    uint16_t lang = language_;
    skip_memory_flags();
    while (common_option(lang)) {
    }
    expect_begin();
    // Several tables of one language fill the same map. Asking for it creates the language's
    // entry, even when the table turns out to be empty.
    auto& strings = script_.languages[lang].strings;
    while (!accept_end()) {
      if (peek().kind == TokenKind::End) fail("STRINGTABLE without END");
      Location where = peek().where;
      uint32_t id = static_cast<uint32_t>(ranged(0, 65535, "string id"));
      // The comma between id and text is optional.
      accept_punct(",");
      String entry{id, string_literal(), where};
      // If the id exists, emplace leaves the first entry in place and it leads to that entry,
      // whose line goes into the message.
      auto [it, inserted] = strings.emplace(id, entry);
      if (!inserted)
        throw Error(where, "string id " + std::to_string(id) + " defined twice (first at line " +
                               std::to_string(it->second.where.line) + ")");
    }
  }

  // Reads the header, then the options in any order, then the controls. The template is stored
  // once its END has been read, under the language that held at its BEGIN.
  void dialog(int32_t id, const Location& where) {
    Dialog d;
    d.id = id;
    d.where = where;
    rectangle(d.x, d.y, d.cx, d.cy);
    if (accept_punct(",")) expression();  // help id
    uint16_t lang = language_;
    bool styled = false, captioned = false, font = false;
    uint32_t written_style = 0;
    for (;;) {
      if (common_option(lang)) continue;
      if (accept_keyword("STYLE")) {
        written_style = style(0);
        styled = true;
      } else if (accept_keyword("EXSTYLE")) {
        d.ex_style = style(0);
      } else if (accept_keyword("CAPTION")) {
        d.caption = string_literal();
        captioned = true;
      } else if (accept_keyword("FONT")) {
        d.font_size = static_cast<int16_t>(ranged(1, 255, "font size"));
        expect_comma();
        d.font_face = string_literal();
        // Up to three more values may follow the face name; they are checked as expressions and
        // dropped.
        for (int extra = 0; extra < 3 && accept_punct(","); ++extra)
          expression();  // weight, italic, charset
        font = true;
      } else if (peek().kind == TokenKind::Identifier && peek().text != "BEGIN") {
        fail("unsupported dialog statement " + peek().text);
      } else {
        break;
      }
    }
    // The style is put together after the loop, since STYLE, CAPTION and FONT may come in any
    // order. STYLE 0x80000000 with a caption and a font gives 0x80C00040; the default applies only
    // without a STYLE.
    d.style = styled ? written_style : (kPopup | kBorder | kSysMenu);
    if (captioned) d.style |= kCaption;
    if (font) d.style |= kSetFont;
    expect_begin();
    while (!accept_end()) {
      if (peek().kind == TokenKind::End) fail("DIALOGEX without END");
      d.controls.push_back(control());
    }
    auto& dialogs = script_.languages[lang].dialogs;
    // d is moved here, so the message below uses id and the entry already in the map.
    auto [it, inserted] = dialogs.emplace(id, std::move(d));
    if (!inserted)
      throw Error(where, "dialog " + std::to_string(id) +
                             " defined twice in one language (first at line " +
                             std::to_string(it->second.where.line) + ")");
  }

  // Text of a control that may also name a picture by id.
  void text_or_image(Control& c) {
    if (peek().kind == TokenKind::String) {
      c.text = string_literal();
    } else {
      c.image_id = resource_id();
    }
  }

  // x, y, cx, cy in dialog units.
  void rectangle(int16_t& x, int16_t& y, int16_t& cx, int16_t& cy) {
    x = coordinate();
    expect_comma();
    y = coordinate();
    expect_comma();
    cx = coordinate();
    expect_comma();
    cy = coordinate();
  }

  // The optional tail is positional: an extended style can follow only after a style. The style
  // starts from c.style, so the caller must have set the control's defaults before; the extended
  // style starts from 0.
  void trailing_styles(Control& c) {
    if (accept_punct(",")) {
      c.style = style(c.style);
      if (accept_punct(",")) {
        c.ex_style = style(0);
        if (accept_punct(",")) expression();  // help id
      }
    }
  }

  // -1 is allowed for controls that need no id of their own, and it may repeat within a template.
  int32_t control_id() { return static_cast<int32_t>(ranged(-1, 65535, "control id")); }

  Control control() {
    Control c;
    c.where = peek().where;
    const Token& word = next();
    if (word.kind != TokenKind::Identifier)
      throw Error(word.where, "expected a control but found " + describe(word));
    // Gives false without consuming more tokens if the word is not in its table, so the two
    // special forms can still be tried.
    if (shaped_control(word.text, c)) return c;
    if (word.text == "ICON") {
      icon_control(c);
      return c;
    }
    if (word.text == "CONTROL") {
      generic_control(c);
      return c;
    }
    throw Error(word.where, "unsupported control " + word.text);
  }

  // The statements with a fixed class: [text,] id, x, y, cx, cy [, style [, exstyle [, help]]].
  bool shaped_control(const std::string& word, Control& c) {
    // One row per statement word: the resulting kind, whether a text comes first, and the style
    // bits beyond kChild and kVisible.
    struct Shape {
      const char* name;
      ControlKind kind;
      bool text;
      uint32_t defaults;
    };
    static const Shape shapes[] = {
        {"LTEXT", ControlKind::LText, true, kGroup | 0x0},
        {"RTEXT", ControlKind::RText, true, kGroup | 0x2},
        {"CTEXT", ControlKind::CText, true, kGroup | 0x1},
        {"GROUPBOX", ControlKind::GroupBox, true, 0x7},
        {"PUSHBUTTON", ControlKind::PushButton, true, kTabStop | 0x0},
        {"DEFPUSHBUTTON", ControlKind::DefPushButton, true, kTabStop | 0x1},
        {"AUTORADIOBUTTON", ControlKind::AutoRadioButton, true, 0x9},
        {"AUTOCHECKBOX", ControlKind::AutoCheckBox, true, kTabStop | 0x3},
        {"EDITTEXT", ControlKind::EditText, false, kBorder | kTabStop},
        {"COMBOBOX", ControlKind::ComboBox, false, kTabStop | 0x1},
        {"LISTBOX", ControlKind::ListBox, false, kBorder | 0x1},
    };
    for (const Shape& shape : shapes) {
      if (word != shape.name) continue;
      c.kind = shape.kind;
      c.style = kChild | kVisible | shape.defaults;
      if (shape.text) {
        c.text = string_literal();
        expect_comma();
      }
      c.id = control_id();
      expect_comma();
      rectangle(c.x, c.y, c.cx, c.cy);
      trailing_styles(c);
      return true;
    }
    return false;
  }

  // ICON text or image, id, x, y [, cx, cy [, style ...]].
  void icon_control(Control& c) {
    c.kind = ControlKind::Icon;
    c.style = kChild | kVisible | 0x3;
    text_or_image(c);
    expect_comma();
    c.id = control_id();
    expect_comma();
    c.x = coordinate();
    expect_comma();
    c.y = coordinate();
    // Without a size cx and cy stay 0, and no style can follow, since it would come after the
    // size.
    if (accept_punct(",")) {
      c.cx = coordinate();
      expect_comma();
      c.cy = coordinate();
      trailing_styles(c);
    }
  }

  // CONTROL text or image, id, class, style, x, y, cx, cy [, exstyle [, help]].
  void generic_control(Control& c) {
    static const std::map<std::string, std::string> classes = {
        {"BUTTON", "Button"},     {"STATIC", "Static"},   {"EDIT", "Edit"},
        {"COMBOBOX", "ComboBox"}, {"LISTBOX", "ListBox"}, {"SCROLLBAR", "ScrollBar"}};
    c.kind = ControlKind::Control;
    text_or_image(c);
    expect_comma();
    c.id = control_id();
    expect_comma();
    // A bare class word is turned into its stored spelling, BUTTON into "Button"; another class
    // has to be given as a string, which is kept as written.
    if (peek().kind == TokenKind::Identifier && classes.count(peek().text)) {
      c.class_name = classes.at(next().text);
    } else {
      c.class_name = string_literal();
    }
    expect_comma();
    // The style is required here and comes before the rectangle, unlike in the shaped controls.
    // NOT can still take out kVisible, for example.
    c.style = style(kChild | kVisible);
    expect_comma();
    rectangle(c.x, c.y, c.cx, c.cy);
    if (accept_punct(",")) {
      c.ex_style = style(0);
      if (accept_punct(",")) expression();  // help id
    }
  }

  void image(int32_t id, bool icon, const Location& where) {
    std::string file = string_literal();
    for (const Image& other : script_.images) {
      // Bitmaps and icons are numbered apart: bitmap 5 and icon 5 may both exist. Images carry no
      // language, so one picture serves both.
      if (other.id == id && other.icon == icon)
        throw Error(
            where, std::string(icon ? "icon " : "bitmap ") + std::to_string(id) + " defined twice");
    }
    // The name is relative to the folder of the file that holds the statement, not to the working
    // folder; the include folders are not searched.
    fs::path path = fs::path(where.file).parent_path() / file;
    bool ok = false;
    std::string data = read_file(path.string(), ok);
    if (!ok) throw Error(where, "cannot read \"" + file + "\"");
    script_.dependencies.push_back(fs::absolute(path).lexically_normal().string());
    script_.images.push_back(
        Image{id, icon, file, std::vector<unsigned char>(data.begin(), data.end()), where});
  }

  // Missing numbers at the end keep the value already in out: "1,2" on a fresh Version gives 1, 2,
  // 0, 0.
  void version_numbers(uint16_t (&out)[4]) {
    for (int i = 0; i < 4; ++i) {
      if (i > 0 && !accept_punct(",")) break;
      out[i] = static_cast<uint16_t>(ranged(0, 65535, "version number"));
    }
  }

  void version(int32_t id, const Location& where) {
    if (script_.version) throw Error(where, "a second VERSIONINFO");
    if (id != 1) throw Error(where, "VERSIONINFO must have id 1");
    Version v;
    v.where = where;
    fixed_version_info(v);
    expect_begin();
    // Lives across the blocks of the resource, so a second StringFileInfo does not add its texts
    // to those of the first.
    bool have_strings = false;
    while (!accept_end()) {
      if (!accept_keyword("BLOCK")) fail("expected BLOCK but found " + describe(peek()));
      Location block_where = peek().where;
      std::string name = string_literal();
      if (name != "StringFileInfo" && name != "VarFileInfo")
        throw Error(block_where, "unknown version block \"" + name + "\"");
      expect_begin();
      if (name == "StringFileInfo") {
        string_file_info(v, have_strings);
      } else if (name == "VarFileInfo") {
        var_file_info();
      }
    }
    script_.version = std::move(v);
  }

  // The numbers between VERSIONINFO and BEGIN; only the two versions are kept.
  void fixed_version_info(Version& v) {
    for (;;) {
      if (accept_keyword("FILEVERSION")) {
        version_numbers(v.file_version);
      } else if (accept_keyword("PRODUCTVERSION")) {
        version_numbers(v.product_version);
      } else if (accept_keyword("FILEFLAGSMASK") || accept_keyword("FILEFLAGS") ||
                 accept_keyword("FILEOS") || accept_keyword("FILETYPE") ||
                 accept_keyword("FILESUBTYPE")) {
        expression();
      } else {
        break;
      }
    }
  }

  // The language blocks of StringFileInfo up to its END; the first one gives the module's texts.
  void string_file_info(Version& v, bool& have_strings) {
    while (!accept_end()) {
      if (!accept_keyword("BLOCK")) fail("expected BLOCK but found " + describe(peek()));
      string_literal();  // language and code page, e.g. "040904b0"
      expect_begin();
      // Later language blocks are still parsed, so faults in their form are found, but their
      // values are dropped before the test for repeated keys.
      bool keep = !have_strings;
      have_strings = true;
      while (!accept_end()) {
        if (!accept_keyword("VALUE")) fail("expected VALUE but found " + describe(peek()));
        Location at = peek().where;
        std::string key = string_literal();
        expect_comma();
        // Values are often written with a closing \0; the zeros at the end are cut off so that
        // they do not become part of the text.
        std::string value = string_literal();
        while (!value.empty() && value.back() == '\0') value.pop_back();
        if (!keep) continue;
        for (const auto& existing : v.strings) {
          if (existing.first == key) throw Error(at, "version value \"" + key + "\" given twice");
        }
        v.strings.emplace_back(key, value);
      }
    }
  }

  // VarFileInfo up to its END: read and dropped.
  void var_file_info() {
    while (!accept_end()) {
      if (!accept_keyword("VALUE")) fail("expected VALUE but found " + describe(peek()));
      string_literal();
      while (accept_punct(",")) expression();
    }
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  Script& script_;
  // Resources before the first LANGUAGE statement count as English.
  uint16_t language_ = static_cast<uint16_t>(platform::resources::Language::English);
};

}  // namespace

Script parse_script(const std::string& path, const std::vector<std::string>& include_dirs) {
  Script script;
  script.path = path;
  Preprocessor pre(include_dirs);
  std::vector<Token> tokens = pre.run(path);
  // Must come before the parser runs: the parser appends the image files to this list, and a later
  // assignment would lose them.
  script.dependencies = pre.dependencies;
  Parser(std::move(tokens), script).run();
  return script;
}

}  // namespace rc
