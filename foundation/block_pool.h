// The small-object pool. String bodies, string handles made on the heap and
// list nodes are taken from per-class free lists; an empty free list is
// refilled with a block of 256 objects that the one program-wide BlockPool
// gets from the general heap. Objects never go back to the pool one by one:
// the pool frees its blocks only when it is released at the end of the run.
//
// The program entry calls ensure_block_pool() before anything uses strings
// or lists (static objects made before it may already have made the pool:
// ensure_block_pool() makes it on first use) and release_block_pool() after
// the main work ends; every body, handle and node must be gone by then.
#pragma once

#include <cstddef>
#include <cstdint>

class BlockPool {
  public:
    // One record per block, newest first.
    struct Record {
        void* block;
        Record* next;
    };

    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    // Frees every recorded block and every record, newest first.
    ~BlockPool();

    // A block of size bytes from the general heap, recorded at the head of
    // the pool; null when the heap has none (or a test made it fail).
    void* allocate(std::size_t size);

    // Number of blocks the pool holds.
    std::size_t block_count() const;

    // Test hook: the next `times` calls of allocate, on any pool, fail.
    static void fail_next_allocations(int times = 1);

    Record* head = nullptr;
};

// The program's pool; null before ensure_block_pool() and after
// release_block_pool().
extern BlockPool* block_pool;

BlockPool& ensure_block_pool();
// Deletes the pool with all its blocks and empties every free list fed by it.
void release_block_pool();

// A free list of objects of one size, refilled from block_pool 256 objects
// at a time. A free object is chained to the next one through a pointer
// stored at link_offset inside it (the class's last pointer field, or a list
// node's `next`). The free lists are static objects; a constexpr
// constructor keeps them usable from the constructors of other static
// objects.
class FreeList {
  public:
    static constexpr int objects_per_block = 256;

    constexpr FreeList(std::size_t object_size, std::size_t link_offset)
        : object_size_(object_size), link_offset_(link_offset) {}
    FreeList(const FreeList&) = delete;
    FreeList& operator=(const FreeList&) = delete;

    std::size_t object_size() const { return object_size_; }

    // The first free object; refills from the pool when empty. When the
    // pool has no block, reports "Out of memory" (kind "error") and returns
    // null.
    void* take();
    // Pushes the object onto the front of the list.
    void give(void* object);

    // Number of objects waiting on the list.
    std::size_t free_count() const;
    // Test hook: forgets the waiting objects (they stay in their blocks and
    // go with the pool), so that the next take refills from the pool.
    void drop_free_objects() { head_ = nullptr; }

    // Class-specific allocation for a class whose free list this is: a
    // request of exactly the object size comes from the list, anything else
    // (a derived class) from the general heap; null on failure.
    void* allocate(std::size_t size);
    void release(void* object, std::size_t size);

  private:
    void*& link(void* object) const;
    void refill();
    friend void release_block_pool();

    std::size_t object_size_;
    std::size_t link_offset_;
    void* head_ = nullptr;
    FreeList* next_list_ = nullptr;  // chain of the lists that took a block
    bool registered_ = false;
};
