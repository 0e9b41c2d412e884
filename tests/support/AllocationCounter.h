#pragma once

#include <cstddef>

namespace brineflux::test
{
// Counts heap allocations made by the current thread while an instance is alive.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();
    std::size_t count() const;
};
} // namespace brineflux::test
