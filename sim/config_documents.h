#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The configuration blocks that the simulated BMC stores as JSON documents: the factory
// default of each block kind per machine class, how a written document is taken into the one
// held, and the document as a read returns it.
namespace sim {

struct DocumentText {
  const char* name;  // the file name under sim/documents without ".json"
  const char* text;
};
extern const DocumentText kFactoryDocuments[];
extern const size_t kFactoryDocumentCount;

// The factory document of a block kind on the machine of a profile (a name of sim/profiles:
// "standard", "blade", "highend", ...); empty when the machine has no such block. Only the
// high-end machine has a standby-side network block (kind 81), extended functions (kind 80) and
// power capping (kind 82).
std::string factory_document(std::string_view machine, uint8_t kind);

// Takes a written document into the one held: its members replace those held, objects member
// by member, except what the BMC owns (supported lists, defaults, current time, MAC address,
// the current and default extended sets, measured power values). False, and `held` unchanged,
// when either text is no JSON object or the written one has a top key that the held one lacks:
// it is then no document of the held form.
bool merge_written_document(std::string& held, std::string_view written);

// The held document as a read returns it: a network document's current time is `now`.
std::string document_for_read(std::string_view held, int64_t now);

}  // namespace sim
