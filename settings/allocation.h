#pragma once
#include <cstddef>

// The heap calls of the document writers, replaceable so that tests reach the out-of-memory
// paths.
namespace settings {

using AllocateFn = void* (*)(size_t size);
using ReallocateFn = void* (*)(void* block, size_t size);

void* allocate(size_t size);
void* reallocate(void* block, size_t size);

// Replaces the heap calls until the returned previous ones are put back.
struct HeapCalls {
  AllocateFn allocate;
  ReallocateFn reallocate;
};
HeapCalls set_heap_calls(HeapCalls calls);

}  // namespace settings
