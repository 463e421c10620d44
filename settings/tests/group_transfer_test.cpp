/*
 * Checks how the network group moves between the shared configuration image and the BMC's blocks,
 * with FakeEngine in place of the engine. A case typically puts a document or a failure code into
 * the fake, calls get_bmcNetwork or set_bmcNetwork, and then looks at the image, the recorded
 * calls and the log. The last test plays the BMC as well: it merges the written block into a held
 * document and offers that for the next read.
 */
#include "settings/group_transfer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/allocation.h"
#include "settings/config_image.h"
#include "settings/tests/fake_engine.h"
#include "sim/config_documents.h"

namespace {

using settings_test::FakeEngine;
using settings_test::MachineClass;

auto& network() { return settings::config_image().NETWORKCONFIG; }

TEST(NetworkGroup, FetchReadsTheBlockOfTheNetworkKind) {
  // Both kinds run on a highend machine, and the host name tells which block was read.
  for (int kind : {2, 81}) {
    SCOPED_TRACE(kind);
    FakeEngine engine;
    engine.machine = MachineClass::Highend;
    engine.network_kind = kind;
    engine.blocks[kind] = sim::factory_document("highend", static_cast<uint8_t>(kind));
    ASSERT_EQ(get_bmcNetwork(), 0) << engine.log_text();
    EXPECT_EQ(engine.kinds_read, std::vector<int>{kind});
    EXPECT_STREQ(network().NETWORK.BASIC.HOSTNAME, kind == 2 ? "bmc-master" : "bmc-standby");
  }
}

TEST(NetworkGroup, FetchPassesFailuresOn) {
  {
    FakeEngine engine;
    engine.blocks[2] = sim::factory_document("standard", 2);
    // The block itself is valid, so the failure can only come from the transfer's result, which is
    // handed on unchanged.
    engine.get_result = 1;  // busy with another transfer
    EXPECT_EQ(get_bmcNetwork(), 1);
    ASSERT_FALSE(engine.log.empty());
    EXPECT_EQ(engine.log.back().function, "get_bmcNetwork");
    EXPECT_EQ(engine.log.back().message, "getBmcBackupData(network) error ret=1");
  }
  {
    FakeEngine engine;
    // The outer key exists but NETWORK is missing, so the transfer succeeds and reading the
    // document fails.
    engine.blocks[2] = "{ \"NETWORKCONFIG\" : { } }";
    EXPECT_EQ(get_bmcNetwork(), -1);
    EXPECT_EQ(engine.log.back().message, "Network object_get error(NETWORK).");
  }
}

TEST(NetworkGroup, StoreWritesTheDocumentAsTheBlockOfTheNetworkKind) {
  FakeEngine engine;
  engine.machine = MachineClass::Highend;
  engine.network_kind = 81;
  engine.blocks[81] = sim::factory_document("highend", 81);
  ASSERT_EQ(get_bmcNetwork(), 0);
  std::strcpy(network().NETWORK.BASIC.HOSTNAME, "renamed");
  ASSERT_EQ(set_bmcNetwork(), 0);
  EXPECT_EQ(engine.kinds_written, std::vector<int>{81});
  EXPECT_NE(engine.blocks[81].find(R"("HOSTNAME" : "renamed")"), std::string::npos);
}

TEST(NetworkGroup, StorePassesTransferFailuresOn) {
  for (int failure : {1, -1}) {
    SCOPED_TRACE(failure);
    FakeEngine engine;
    engine.set_result = failure;
    EXPECT_EQ(set_bmcNetwork(), failure);
    EXPECT_EQ(engine.log.back().function, "set_bmcNetwork");
    EXPECT_EQ(engine.log.back().message, "setBmcBackupData error");
  }
}

void* refuse_allocate(size_t) { return nullptr; }
void* refuse_reallocate(void*, size_t) { return nullptr; }

TEST(NetworkGroup, NoMemoryMeansNoTransfer) {
  {
    FakeEngine engine;
    // set_heap_calls returns the former functions; they are put back straight after the call so
    // that later cases can allocate again.
    const settings::HeapCalls saved = settings::set_heap_calls({refuse_allocate, std::realloc});
    EXPECT_EQ(set_bmcNetwork(), -1);
    settings::set_heap_calls(saved);
    EXPECT_EQ(engine.set_calls, 0);
    EXPECT_EQ(engine.log.back().message, "set_bmcNetwork malloc error");
  }
  {
    FakeEngine engine;
    std::memset(network().NETWORK.BASIC.HOSTNAME, '\x01', 255);  // outgrows the first text
    // The first allocation succeeds here, and it is the growth that is refused.
    const settings::HeapCalls saved = settings::set_heap_calls({std::malloc, refuse_reallocate});
    EXPECT_EQ(set_bmcNetwork(), -1);
    settings::set_heap_calls(saved);
    EXPECT_EQ(engine.set_calls, 0);
  }
}

// The BMC side of the fake transfer: what is written is merged into what the BMC holds, and a
// read returns the held document with the current time.
TEST(NetworkGroup, WrittenGroupComesBackEqualThroughTheSimulatedBmc) {
  for (MachineClass machine :
       {MachineClass::Standard, MachineClass::Blade, MachineClass::Highend}) {
    const char* name = machine == MachineClass::Standard ? "standard"
                       : machine == MachineClass::Blade  ? "blade"
                                                         : "highend";
    SCOPED_TRACE(name);
    FakeEngine engine;
    engine.machine = machine;
    std::string held = sim::factory_document(name, 2);
    engine.blocks[2] = sim::document_for_read(held, 1797465600);
    ASSERT_EQ(get_bmcNetwork(), 0) << engine.log_text();

    // A reference into the image, so after the second fetch n shows the fetched values.
    auto& n = network().NETWORK;
    std::strcpy(n.BASIC.HOSTNAME, "changed \"name\"");
    std::strcpy(n.BASIC.IPADDR, "198.51.100.9");
    n.BASIC.DDNS = 1;
    std::strcpy(n.BASIC.MACADDR, "02:00:00:00:00:01");  // the BMC keeps its own
    std::strcpy(n.ADDRFILTER.ADDRLIST, "203.0.113.5");
    std::strcpy(n.TIME.NTP.NTPADDR, "ntp.example.org");
    network().SERVICE.SSH.PORT = 10022;
    ASSERT_EQ(set_bmcNetwork(), 0);
    const std::string written = engine.blocks[2];
    // held plays the BMC's stored state: it takes the changes from the written text but keeps its
    // own MAC address.
    ASSERT_TRUE(sim::merge_written_document(held, written));

    // The time moves on by 300 seconds, so a CURTIME left over from the first read would be
    // noticed.
    engine.blocks[2] = sim::document_for_read(held, 1797465900);
    ASSERT_EQ(get_bmcNetwork(), 0) << engine.log_text();
    EXPECT_STREQ(n.BASIC.HOSTNAME, "changed \"name\"");
    EXPECT_EQ(network().SERVICE.SSH.PORT, 10022);
    // Compares 16 of the 17 characters and leaves the last digit open; the address written above
    // starts with 02 and would not match.
    EXPECT_EQ(std::strncmp(n.BASIC.MACADDR, "00:00:5E:00:53:0", 16), 0);
    if (machine != MachineClass::Highend) {
      EXPECT_EQ(n.TIME.CURTIME, 1797465900);
    }
    // Apart from the MAC address, which the BMC owns, the group comes back as it was written.
    std::strcpy(n.BASIC.MACADDR, "02:00:00:00:00:01");
    ASSERT_EQ(set_bmcNetwork(), 0);
    // Comparing whole texts also requires, on the standard and blade machines, that the written
    // document leaves out the current time, which differs between the two reads.
    EXPECT_EQ(engine.blocks[2], written);
  }
}

}  // namespace
