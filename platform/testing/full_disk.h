#pragma once
// A full disk for tests: while it is set, every fsync of the test process fails with the given
// errno, as a disk without room for data written earlier reports it when the data is flushed.
// An AtomicFile then fails at its commit and leaves its target as it was. Nothing of it is in
// the shipped libraries: the test program's own fsync stands in for the C library's.
#include <optional>

namespace testing_support {

// Makes every fsync fail with error (ENOSPC: a full disk); nullopt restores real flushes.
void fail_flushes(std::optional<int> error);

}  // namespace testing_support
