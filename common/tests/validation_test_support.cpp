/*
 * Stands in for the engine and fixes the language so that validator tests can compare whole
 * sentences. The two C functions answer from globals that ValidatorTest::SetUp resets, and the
 * same SetUp opens a LanguageScope that points the message texts at the test library until
 * TearDown. Expected messages are built as text ids plus arguments and turned into sentences by
 * render, while take_messages splits what a validator really appended. Both read texts in the
 * language of the current scope, so neither gives a useful comparison outside one.
 */
#include "common/tests/validation_test_support.h"

#include <map>

#include "common/message_text.h"
#include "common/resources/orrin_lib_ids.h"
#include "platform/module.h"

// Both answers are plain globals, so a test may change them before it calls a validator. SetUp
// puts these same starting values back, which keeps a change from reaching the next test; a new
// default has to be entered in both places.
int validation_test::g_network_kind = 2;
int validation_test::g_highend_server = 0;

// C linkage gives these two the unmangled names that the code under test links against. They read
// the global at each call, so a change made in the middle of a test counts from the next call on.
extern "C" int getNetworkKind(void) { return validation_test::g_network_kind; }
extern "C" int is_HighendServer(void) { return validation_test::g_highend_server; }

namespace validation_test {
namespace {

// The English texts of the configuration library's string table.
const std::map<uint32_t, std::string> kEnglish = {
    {1000, "Delay Time"},
    {1001, "Authentication Key"},
    {1002, "Management LAN IP Address"},
    {1003, "Subnet Mask"},
    {1004, "Default Gateway"},
    {1005, "DNS Server"},
    {1006, "Host Name"},
    {1007, "Domain Name"},
    {1008, "Access Limitation IP Address"},
    {1009, "HTTPS Port"},
    {1010, "HTTP Port"},
    {1011, "SSH Port"},
    {1012, "User Name"},
    {1013, "Password"},
    {1015, "Authentication User"},
    {1016, "Authentication Password"},
    {1017, "User Domain Name"},
    {1018, "Timeout"},
    {1019, "Domain Controller Server Address 1"},
    {1020, "Domain Controller Server Address 2"},
    {1021, "Domain Controller Server Address 3"},
    {1022, "Group Name"},
    {1023, "Group Domain"},
    {1024, "IP Address"},
    {1025, "Port"},
    {1026, "Search Base"},
    {1027, "Bind Domain Name"},
    {1028, "Bind Password"},
    {1029, "Group Search Base"},
    {1030, "Response time of SMTP server"},
    {1031, "Mail Address1(To)"},
    {1032, "Mail Address2(To)"},
    {1033, "Mail Address3(To)"},
    {1034, "From"},
    {1035, "Reply-To"},
    {1036, "Subject"},
    {1037, "SMTP Server"},
    {1038, "SMTP Port"},
    {1039, "Computer Name"},
    {1040, "Community Name"},
    {1041, "Alert Retry Count"},
    {1042, "Alert Timeout"},
    {1043, "Primary Alert Receiver"},
    {1044, "Secondary Alert Receiver"},
    {1045, "Tertiary Alert Receiver"},
    {1046, "Remote KVM Console Port(No Encryption)"},
    {1047, "Remote KVM Console Port(Encryption)"},
    {1048, "Remote Media Port(No Encryption)"},
    {1049, "Remote Media Port(Encryption)"},
    {1050, "Power Threshold(Pa)"},
    {1051, "Power Threshold(Pn)"},
    {1052, "Correction Time Limit(Aggressive Mode)"},
    {1053, "Correction Time Limit(Non-Aggressive Mode)"},
    {1054, "Disable CPU Cores"},
    {1055, "Serial A Base I/O"},
    {1056, "Serial B Base I/O"},
    {1057, "Serial A Interrupt"},
    {1058, "Serial B Interrupt"},
    {1059, "Shutdown delay time"},
    {1060, "Battery turn off delay time"},
    {1061, "Boot timeout after DC-ON"},
    {1062, "Static Address"},
    {1063, "Prefix Length"},
    {1064, "Gateway Address"},
    {1065, "Timeout"},
    {1066, "Interval"},
    {1067, "DNS Server Address"},
    {1100, "Enter %s."},
    {1101, "%s must be specified with digit.(%d-%d)"},
    {1102, "%s is invalid. It must be specified with numeric(0-255.0-255.0-255.0-255)."},
    {1103, "%s must be specified with IPv6 format."},
    {1104,
     "%s must be specified with alphanumeric characters and \".(period)\", \"-(minus sign)\", or "
     "\"_(underscore)\"."},
    {1105,
     "%s must be specified with alphanumeric characters and \".(period)\", \"-(minus sign)\", or "
     "\"_(underscore)\". Must contain at least one period."},
    {1106, "%s must be specified with alphanumeric characters."},
    {1107,
     "%s must be specified with alphanumeric characters and \"-(minus sign)\", \"_(underscore)\""},
    {1108,
     "%s must be specified with alphanumeric characters and \"-(minus sign)\", \"_(underscore)\", "
     "\".(period)\", \"@(at mark)\"."},
    {1109, "Host Name and Domain Name should be within total of 255 characters."},
    {1112, "Ports are confliction. Input different port number."},
    {1113, "\"-(minus sign)\" can not be specified at the head of User Name."},
    {1114, "The same user name is already present."},
    {1116,
     "%s must be specified with ASCII characters, except for \" (space)\", \"\"(quotation mark)\", "
     "\"&\", \"?\" ,\"=\", \"#\" and \"\\(backslash)\"."},
    {1117, "Password and Confirm Password do not match."},
    {1118,
     "%s must be specified with ASCII characters, except for \" (space)\", \";\", \":\", \"|\", "
     "\"=\", \"+\", \"*\", \"?\", \"<\", \">\", \"@\", \" \"(double quotation marks)\", \"/\", "
     "\"\\(backslash)\", \"[\", \"]\", \" '(single quotation marks)\" and \"#\"."},
    {1119,
     "%s must be specified with ASCII character from 6 to 127 characters, except for \" "
     "(space)\"."},
    {1120, "Domain Controller Server must be Enable at least one."},
    {1122,
     "Search Base must be specified with at least four alphanumeric characters and \",(comma)\", "
     "\".(period)\", \"-(minus sign)\", \"_(underscore)\", or \"=(equal-to)\"."},
    {1123,
     "Group Search Base must be specified with at least four alphanumeric characters and "
     "\",(comma)\", \".(period)\", \"-(minus sign)\", \"_(underscore)\", or \"=(equal-to)\"."},
    {1124,
     "Bind Domain Name must be specified with at least four alphanumeric characters and "
     "\",(comma)\", \".(period)\", \"-(minus sign)\", \"_(underscore)\", or \"=(equal-to)\"."},
    {1125,
     "%s must be specified with at least four alpha-numeric characters, except for \" \"(quotation "
     "marks)\", \"#\" and \"\\(backslash)\"."},
    {1126,
     "%s must be specified with alphanumeric characters, except for \"+\", \" \"(double quotation "
     "marks)\", \"?\" , \"=\", \"<\", \">\", \"#\", \"\\(backslash)\" and \" '(single quotation "
     "marks)\"."},
    {1127, "Mail Alert is \"Enable\". Please set \"To\" address at least one."},
    {1128, "SMTP Authentication is \"Enable\". Please set an authentication methods at least one."},
    {1129,
     "%s must be specified with alphanumeric characters, except for \" (space)\", \" \"(quotation "
     "marks)\", \"?\" , \"=\", \"<\", \">\", \"#\" and \"\\(backslash)\"."},
    {1130, "SNMP Alert is \"Enable\". Please set \"Receiver\" address at least one."},
    {1131, "Ports are confliction. Input different port number.(Remote KVM Console, Remote Media)"},
    {1132, "%s and %s can not be set the same value."},
    {1133, "Disabled serial port is set to BIOS Redirection Port."},
    {1134, "Specified user name is reserved by BMC. Input other name."},
    {1135,
     "Access Limitation Type IP Address is invalid. It must be specified with numeric and "
     "\".(period)\", \",(comma)\", \"*(asterisk)\"."},
    {1136,
     "SMTP Server must be specified with alphanumeric characters and \"-(minus sign)\", "
     "\"_(underscore)\", \".(period)\" or IPv6 format."},
    {1137,
     "%s must be specified with alphanumeric characters, except for \" (space)\", \" \"(double "
     "quotation marks)\", \"?\" , \"=\", \"<\", \">\", \"#\", \"\\(backslash)\" and \" '(single "
     "quotation marks)\"."},
};

// Has the signature set_MessageTextSource takes, and fixes the library name so that texts come
// from the test library.
bool test_library_source(uint32_t id, char* buffer, size_t size) {
  return load_MessageTextFrom("libOrrinTextsTest.so", id, buffer, size);
}

// The returned string is a copy, so it outlives the local buffer that get_MessageText fills.
std::string text_of(uint32_t id) {
  char buffer[kMessageTextSize];
  return get_MessageText(id, buffer);
}

}  // namespace

// googletest finds this by argument-dependent lookup, which is why it sits in the namespace of
// Language. Without it, PrintToString in language_name would not yield a word.
void PrintTo(Language language, std::ostream* out) {
  *out << (language == Language::English ? "English" : "Japanese");
}

// Becomes the suffix of a parameterized test's name, where googletest accepts only letters, digits
// and underscores and wants each name once.
std::string language_name(const testing::TestParamInfo<Language>& info) {
  return testing::PrintToString(info.param);
}

// The map is const, so callers have to look ids up with find or at; operator[] does not compile on
// it.
const std::map<uint32_t, std::string>& english_texts() { return kEnglish; }

// A language added to the enum belongs here too, and also in PrintTo and the LanguageScope
// constructor, whose conditionals take whatever is not English for Japanese.
std::vector<Language> all_languages() { return {Language::English, Language::Japanese}; }

// Both settings live outside the object, which therefore has no members of its own. Keep one scope
// alive at a time, since the end of an inner one also drops the settings of an outer one.
LanguageScope::LanguageScope(Language language) {
  platform::force_ui_language(language == Language::English
                                  ? platform::resources::Language::English
                                  : platform::resources::Language::Japanese);
  set_MessageTextSource(test_library_source);
}

LanguageScope::~LanguageScope() {
  // Undone in the reverse order of the constructor. The settings go back to nullptr and nullopt,
  // not to whatever was in force before.
  set_MessageTextSource(nullptr);
  platform::force_ui_language(std::nullopt);
}

Msg Enter(uint32_t name) { return {IDS_FMT_ENTER, {name}}; }
// Digits(IDS_NAME_ALERT_RETRY_COUNT, 0, 7) renders in English as "Alert Retry Count must be
// specified with digit.(0-7)".
Msg Digits(uint32_t name, int min, int max) { return {IDS_FMT_DIGIT_RANGE, {name}, {min, max}}; }
Msg Fmt(uint32_t format, uint32_t name) { return {format, {name}}; }
Msg Plain(uint32_t format) { return {format}; }

// Walks the format once, swapping each "%s" for the next name's text and each "%d" for the next
// number. Names and numbers have separate counters, so their order matters only within their own
// kind. The checks are EXPECT rather than ASSERT because ASSERT needs a function returning void;
// after a failure the sentence is still finished and returned.
std::string render(const Msg& message) {
  const std::string format = text_of(message.format);
  EXPECT_FALSE(format.empty()) << "no text for " << message.format;
  std::string out;
  size_t name = 0;
  size_t number = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    // At the last character substr yields just that one character, which matches neither
    // placeholder and is copied like ordinary text.
    const std::string two = format.substr(i, 2);
    // Once the names are used up, a further "%s" is copied unchanged, and the '%' check after the
    // loop reports it.
    if (two == "%s" && name < message.names.size()) {
      const std::string text = text_of(message.names[name++]);
      // The index was already advanced when the text was fetched, hence the minus one.
      EXPECT_FALSE(text.empty()) << "no text for " << message.names[name - 1];
      out += text;
      // Steps over the second character of the placeholder; the loop itself steps over the first.
      ++i;
    } else if (two == "%d" && number < message.numbers.size()) {
      out += std::to_string(message.numbers[number++]);
      ++i;
    } else {
      out += format[i];
    }
  }
  // A translation with fewer placeholders than the message has arguments shows up here, even
  // though the sentence itself looks complete.
  EXPECT_EQ(name, message.names.size()) << "unused display name in " << message.format;
  EXPECT_EQ(number, message.numbers.size()) << "unused number in " << message.format;
  // A '%' left over means a placeholder without an argument. It also means that a text with a
  // literal percent sign cannot be rendered here.
  EXPECT_EQ(out.find('%'), std::string::npos) << out;
  return out;
}

std::vector<std::string> render(const std::vector<Msg>& messages) {
  std::vector<std::string> out;
  for (const Msg& message : messages) out.push_back(render(message));
  return out;
}

// Sentences are separated by single newlines: "A\nB" gives {"A", "B"}.
std::vector<std::string> take_messages(MessageList* list) {
  std::vector<std::string> out;
  // A null list means no message and gives an empty vector. An empty string would instead give one
  // empty sentence.
  if (*list != nullptr) {
    // Copied first, because the list is freed before the sentences are returned.
    const std::string all = *list;
    size_t start = 0;
    // The condition assigns end before anything reads it; start then moves just past the newline
    // found.
    for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
      out.push_back(all.substr(start, end - start));
    }
    // The last sentence has no newline behind it, so the loop leaves it over. A list ending in a
    // newline would add an empty sentence here.
    out.push_back(all.substr(start));
  }
  free_MessageList(list);
  return out;
}

void ValidatorTest::SetUp() {
  g_network_kind = 2;
  g_highend_server = 0;
  // Built in place, since a LanguageScope can be neither copied nor assigned.
  language_.emplace(GetParam());
}

// Ends the scope with the test body instead of leaving it to the fixture's destructor.
void ValidatorTest::TearDown() { language_.reset(); }

}  // namespace validation_test
