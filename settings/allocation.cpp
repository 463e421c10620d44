/*
 * Routes allocation through two swappable function pointers, malloc and realloc at first;
 * replacements must return blocks that free() accepts.
 */
#include "settings/allocation.h"

#include <cstdlib>

namespace settings {
namespace {
HeapCalls heap{std::malloc, std::realloc};
}

void* allocate(size_t size) { return heap.allocate(size); }
void* reallocate(void* block, size_t size) { return heap.reallocate(block, size); }

HeapCalls set_heap_calls(HeapCalls calls) {
  const HeapCalls previous = heap;
  heap = calls;
  return previous;
}

}  // namespace settings
