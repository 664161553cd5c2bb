#include "engine/Blocks.h"

#include <array>
#include <cstdint>
#include <new>

namespace evolve::blocks {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kSizes = 32;      // blocks up to 512 bytes are kept
constexpr uint32_t kMostKept = 4096;    // of each size: a 1000-object board's burst

struct FreeBlock {
    FreeBlock* next;
};

thread_local bool shelvesGone = false;

// One shelf a thread: objects live and die on the thread of their engine.
struct Shelves {
    std::array<FreeBlock*, kSizes + 1> top{};
    std::array<uint32_t, kSizes + 1> kept{};
    ~Shelves() {
        shelvesGone = true;  // what is freed later (by statics) goes straight back
        for (FreeBlock*& b : top) {
            while (b) {
                FreeBlock* next = b->next;
                ::operator delete(b);
                b = next;
            }
        }
    }
};

thread_local Shelves shelves;

std::size_t ShelfOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }

}  // namespace

void* Take(std::size_t size) {
    const std::size_t shelf = ShelfOf(size);
    if (kKept && shelf <= kSizes && !shelvesGone) {
        Shelves& s = shelves;
        if (FreeBlock* b = s.top[shelf]) {
            s.top[shelf] = b->next;
            --s.kept[shelf];
            return b;
        }
        return ::operator new(shelf * kGrain);  // the whole grain: any block of the shelf fits
    }
    return ::operator new(size);
}

void Give(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t shelf = ShelfOf(size);
    if (kKept && shelf <= kSizes && !shelvesGone) {
        Shelves& s = shelves;
        if (s.kept[shelf] < kMostKept) {
            auto* b = static_cast<FreeBlock*>(block);
            b->next = s.top[shelf];
            s.top[shelf] = b;
            ++s.kept[shelf];
            return;
        }
    }
    ::operator delete(block);
}

}  // namespace evolve::blocks
