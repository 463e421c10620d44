// The System Operation and Control sections of the configuration report: remote KVM and media
// settings, and the one-time boot device.
#include <string>

#include "settings/operation_exchange.h"
#include "settings/report_section_text.h"
#include "settings/report_sections.h"

namespace {

using report_sections::field;
using report_sections::switch_word;
using report_sections::word;

// The number stored in the record is the index into these tables, so the order of the words is the
// mapping: cursor 0 prints Single, 1 prints Dual, and a number past the end prints an empty value.
constexpr const char* kCursorWords[] = {"Single", "Dual"};
constexpr const char* kCoordinateWords[] = {"Relative", "Absolute"};
constexpr const char* kKeyboardWords[] = {"Japanese(JP)", "English(US)", "French(FR)",
                                          "German(DE)"};
constexpr const char* kBootDeviceWords[] = {
    "No Change", "PXE", "HDD", "CD/DVD", "Remote FD", "Remote CD/DVD", "Remote USB Memory", "FD"};

// The media ports of the USB memory and the FD follow the CD/DVD port; a port text without a
// number counts as 0.
template <size_t N>
std::string port_after(const char (&port)[N], unsigned offset) {
  unsigned long number = 0;
  // Takes the leading digits and stops at the first other character, so "80x" with offset 2 gives
  // "82". field() keeps the loop inside the array even when the text fills it without a
  // terminator.
  for (char c : field(port)) {
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<unsigned long>(c - '0');
  }
  return std::to_string(number + offset);
}

}  // namespace

extern "C" int get_bmcOutputDataSystemOperate(FILE* out) {
  report_sections::SectionWriter section(out, "System Operation");
  BmcOprtKvmRec kvm{};
  // This read alone decides the result: when it fails, the banner is already out, the failure line
  // follows it without a heading, and 10 is returned.
  if (get_bmcOprtKvm(&kvm, 1) != 0)
    return section.fail("get_bmcOutputDataSystemOperate", "System Operation error.");
  BmcOprtMdiaRec media{};
  get_bmcOprtMdia(&media, 0);

  section.heading("System Operation");
  section.line("Remote KVM Console Encryption", switch_word(kvm.encrypt));
  section.line("Remote KVM Port (No Encryption)", field(kvm.port));
  section.line("Remote KVM Port (Encryption)", field(kvm.portEnc));
  section.line("Mouse Cursor Mode", word(kCursorWords, kvm.cursor));
  section.line("Mouse Coordinate Mode", word(kCoordinateWords, kvm.coordinate));
  section.line("Keyboard Language", word(kKeyboardWords, kvm.kbType));
  section.line("Remote Media Encryption", switch_word(media.encrypt));
  section.line("Remote CD/DVD Port(No Encryption)", field(media.port));
  // The record holds no port of its own for these two media: a CD/DVD port of 5120 gives 5122 here
  // and 5123 for the FD. The encrypted ports are derived from portEnc in the same way.
  section.line("Remote USB Memory Port(No Encryption)", port_after(media.port, 2));
  section.line("Remote FD Port(No Encryption)", port_after(media.port, 3));
  section.line("Remote CD/DVD Port(Encryption)", field(media.portEnc));
  section.line("Remote USB Memory Port(Encryption)", port_after(media.portEnc, 2));
  section.line("Remote FD Port(Encryption)", port_after(media.portEnc, 3));
  return section.finish();
}

extern "C" int get_bmcOutputDataControl(FILE* out) {
  report_sections::SectionWriter section(out, "Control");
  uint32_t device = 0;
  if (get_bmcCtrl(&device) != 0) return section.fail("get_bmcOutputDataControl", "Control error.");
  section.heading("Control");
  // Device 2 prints HDD; 8 or more is outside the table, and the line is then written with an
  // empty value.
  section.line("One Time Boot Device", word(kBootDeviceWords, device));
  return section.finish();
}
