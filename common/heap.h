// Handing freed memory back to the system. glibc keeps freed heap blocks resident (and, once a
// large block has been freed, serves ever larger ones from the heap), so after a burst that let a
// lot go, what was freed would stay with the process; elsewhere the allocator returns it itself.
#pragma once

namespace heap {

// Gives what the allocator holds free back to the system, where that has to be asked for.
void returnFreedMemory();

} // namespace heap
