// The highest heap in use over a stretch of work, for the program that measures it.
#pragma once

namespace bench {

/// While it lives, follows every block that any thread takes from the heap or gives back, each counted as the chunk
/// that holds it, header included, as mallinfo2() counts the heap in use. One at a time.
class HeapPeak {
public:
    HeapPeak();
    ~HeapPeak();
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    /// The highest heap in use since it was made, less the heap then, in bytes.
    double rise() const;
};

}  // namespace bench
