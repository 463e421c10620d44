/*
 * Saves the product area and the UUID record of the FRU to two files and writes them back from
 * there. Both directions start from the common header, which gives the offsets of the two areas,
 * and check the checksums before passing data on. A backup checks and writes each part in turn; a
 * restore checks both files first and then writes to two devices. The UUID part's own failures are
 * reported as 2, with the product part already done.
 */
#include <cstdio>
#include <string>

#include "engine/ipmi_request.h"
#include "engine/maintenance.h"
#include "platform/files.h"
#include "settings/backup_restore.h"
#include "settings/engine_calls.h"
#include "settings/json_document.h"
#include "settings/tool_backups.h"

namespace settings {
namespace {

constexpr int kHeaderSize = 8;
constexpr uint32_t kFruDevices[] = {2, 3};

struct FruOffsets {
  uint32_t product = 0;
  uint32_t internal = 0;
};

// Reads and checks the common header; 0, -1 (bad checksum) or the read's code.
int read_header(const char* function, FruOffsets& offsets) {
  uint8_t header[kHeaderSize] = {};
  const int result = readFruData(header, 0, kHeaderSize);
  if (result != 0) {
    put_log(function, __LINE__, "Failed to get FRU Commonn Header");
    return result;
  }
  const int sum = checkFruData(header, kHeaderSize - 1, header[kHeaderSize - 1]);
  if (sum != 0) {
    put_log(function, __LINE__, text_printf("Common Header chechsum error : %d", sum));
    return -1;
  }
  // The header counts in units of 8 bytes: a value of 10 in byte 4 puts the product area at offset
  // 80.
  offsets.internal = header[1] * 8u;
  offsets.product = header[4] * 8u;
  return 0;
}

// The record has two checksums: byte 4 covers bytes 0 to 3, and byte 3 covers the 16 bytes from
// byte 5 on. The second check therefore relies on the first, which covers byte 3. A zero in byte 0
// is refused even if the sum agrees, and the log then shows 0.
int check_uuid(const char* function, const uint8_t* record) {
  int sum = checkFruData(record, 4, record[4]);
  const bool headerBad = sum != 0 || record[0] == 0;
  if (!headerBad) sum = checkFruData(record + 5, 16, record[3]);
  if (headerBad || sum != 0) {
    put_log(function, __LINE__,
            text_printf(headerBad ? "UUID Header chechsum error : %d" : "UUID chechsum error : %d",
                        sum));
    return -1;
  }
  return 0;
}

int check_product(const char* function, const uint8_t* area) {
  // The area's last byte is the checksum over all bytes before it.
  const int sum = checkFruData(area, kFruProductSize - 1, area[kFruProductSize - 1]);
  if (sum != 0) {
    put_log(function, __LINE__, text_printf("Product Info chechsum error : %d", sum));
    return -1;
  }
  return 0;
}

// Writes to device 2, then 3; the code of the last failing device, or 0.
int write_both_devices(const uint8_t* data, uint32_t offset, int length, const char* what) {
  int result = 0;
  for (uint32_t device : kFruDevices) {
    // A failure on device 2 does not stop the write to device 3, and a success on 3 does not hide
    // the code from 2.
    const int rc = writeFruData(data, offset, length, device);
    if (rc != 0) {
      put_log("execute_fru_restore", __LINE__,
              text_printf("writeFruData error(%s) : %d", what, static_cast<int>(device)));
      result = rc;
    }
  }
  return result;
}

std::string file_in(const char* folder, const char* name) {
  return platform::files::join(folder ? folder : "", name);
}

}  // namespace

int read_backupData_binary(uint8_t* buffer, const char* path, int length) {
  platform::files::UniqueFile file = platform::files::open_regular_file(path);
  if (!file) {
    put_log("read_backupData_binary", __LINE__, text_printf("fopen error : %s", path));
    return -1;
  }
  // Up to length + 1 bytes are read, so the buffer needs that extra byte. A short file is no error
  // here: the rest of the buffer keeps its content, zeros in the restore, and the checksum
  // decides.
  std::fread(buffer, 1, static_cast<size_t>(length) + 1, file.get());
  if (std::ferror(file.get())) {
    put_log("read_backupData_binary", __LINE__, text_printf("fread error : %s", path));
    return -1;
  }
  return 0;
}

}  // namespace settings

using settings::put_log;

extern "C" int execute_fru_backup(const char* folder) {
  settings::FruOffsets offsets;
  int result = settings::read_header("execute_fru_backup", offsets);
  if (result != 0) return result;

  uint8_t product[settings::kFruProductSize] = {};
  result = readFruData(product, offsets.product, settings::kFruProductSize);
  if (result != 0) {
    put_log("execute_fru_backup", __LINE__, "Failed to get FRU Product Info");
    return result;
  }
  if (settings::check_product("execute_fru_backup", product) != 0) return -1;
  const std::string productPath = settings::file_in(folder, "fru_product.dat");
  result = write_backupData(reinterpret_cast<const char*>(product), productPath.c_str(),
                            settings::kFruProductSize, 1);
  if (result != 0) return result;

  // The product file is written by now and stays in place, so failures from here on give 2 instead
  // of their own code.
  uint8_t uuid[settings::kFruUuidSize] = {};
  // The UUID record starts one byte into the internal area; the restore uses the same offset.
  if (readFruData(uuid, offsets.internal + 1, settings::kFruUuidSize) != 0) {
    put_log("execute_fru_backup", __LINE__, "Failed to get UUID");
    return 2;
  }
  if (settings::check_uuid("execute_fru_backup", uuid) != 0) return 2;
  const std::string uuidPath = settings::file_in(folder, "fru_uuid.dat");
  if (write_backupData(reinterpret_cast<const char*>(uuid), uuidPath.c_str(),
                       settings::kFruUuidSize, 1) != 0) {
    return 2;
  }
  return 0;
}

extern "C" int execute_fru_restore(const char* folder, int skipUuid) {
  // Takes the first module for which isBmcActive returns 0, trying module 0 first. The choice is
  // undone by clearBmcModule at the end, so there must be no early return after this step.
  if (isBmcActive(0) == 0) {
    setBmcModule(0);
  } else if (isBmcActive(1) == 0) {
    setBmcModule(1);
  } else {
    put_log("execute_fru_restore", __LINE__, "Both modules are NG");
    return -1;
  }
  settings::FruOffsets offsets;
  const int header = settings::read_header("execute_fru_restore", offsets);
  int uuidResult = 0;
  // A header failure skips the block below and is returned as it is.
  int productResult = header;
  if (header == 0) {
    // Both files are checked before anything is written: a damaged product file changes
    // nothing on the BMC.
    uint8_t uuid[settings::kFruUuidSize + 1] = {};
    if (skipUuid == 0) {
      const std::string path = settings::file_in(folder, "fru_uuid.dat");
      if (settings::read_backupData_binary(uuid, path.c_str(), settings::kFruUuidSize) != 0) {
        put_log("execute_fru_restore", __LINE__, "Failed to get UUID");
        uuidResult = -1;
      } else {
        uuidResult = settings::check_uuid("execute_fru_restore", uuid);
      }
    }
    uint8_t product[settings::kFruProductSize + 1] = {};
    const std::string path = settings::file_in(folder, "fru_product.dat");
    if (settings::read_backupData_binary(product, path.c_str(), settings::kFruProductSize) != 0) {
      put_log("execute_fru_restore", __LINE__, "Failed to get FRU Product Info");
      productResult = 3;
    } else if (settings::check_product("execute_fru_restore", product) != 0) {
      productResult = 3;
    }
    if (productResult == 0) {
      // A bad UUID file does not hold back the product data: that is still written, and the result
      // is 2.
      if (skipUuid == 0 && uuidResult == 0) {
        uuidResult = settings::write_both_devices(uuid, offsets.internal + 1,
                                                  settings::kFruUuidSize, "uuid");
      }
      if (settings::write_both_devices(product, offsets.product, settings::kFruProductSize,
                                       "Product") != 0) {
        productResult = 3;
      }
    }
  }
  clearBmcModule();
  // A product failure outranks a UUID failure, so the result is 3 when both parts failed.
  if (productResult == 0 && uuidResult != 0) return 2;
  return productResult;
}
