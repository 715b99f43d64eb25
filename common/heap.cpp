#include "common/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace heap {

void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

} // namespace heap
