#pragma once
// Holds the system-wide named mutex for the duration of one IPMI request.
#include <string>

namespace engine {

class IpmiCommandLock {
 public:
  // Opens or creates the mutex and waits for it without a time limit.
  explicit IpmiCommandLock(const std::string& name);
  ~IpmiCommandLock();
  IpmiCommandLock(const IpmiCommandLock&) = delete;
  IpmiCommandLock& operator=(const IpmiCommandLock&) = delete;

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace engine
