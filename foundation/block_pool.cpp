/*
 * Serves fixed-size objects from free lists carved out of larger heap blocks. An empty FreeList
 * gets a block from the shared BlockPool, chains its objects through a link field inside each, and
 * then takes and gives at the head. Objects given back stay on their list; the blocks go back to
 * the heap only when the pool is destroyed.
 */
#include "foundation/block_pool.h"

#include <new>

#include "foundation/trace.h"

BlockPool* block_pool = nullptr;

namespace {
int failures_pending = 0;
FreeList* registered_lists = nullptr;
}  // namespace

BlockPool::~BlockPool() {
    while (head != nullptr) {
        Record* r = head;
        head = r->next;
        ::operator delete(r->block);
        delete r;
    }
}

void* BlockPool::allocate(std::size_t size) {
    if (failures_pending > 0) {
        --failures_pending;
        return nullptr;
    }
    // The record comes first, and head moves only once the block exists too, so a failure leaves
    // the pool unchanged.
    Record* r = new (std::nothrow) Record{nullptr, head};
    if (r == nullptr) return nullptr;
    r->block = ::operator new(size, std::nothrow);
    if (r->block == nullptr) {
        delete r;
        return nullptr;
    }
    head = r;
    return r->block;
}

std::size_t BlockPool::block_count() const {
    std::size_t n = 0;
    for (Record* r = head; r != nullptr; r = r->next) ++n;
    return n;
}

void BlockPool::fail_next_allocations(int times) {
    failures_pending = times;
}

BlockPool& ensure_block_pool() {
    if (block_pool == nullptr) block_pool = new BlockPool;
    return *block_pool;
}

void release_block_pool() {
    // The free lists point into the pool's blocks: they go empty with it.
    for (FreeList* list = registered_lists; list != nullptr; list = list->next_list_) {
        list->head_ = nullptr;
    }
    delete block_pool;
    block_pool = nullptr;
}

void*& FreeList::link(void* object) const {
    void* field = static_cast<char*>(object) + link_offset_;
    return *static_cast<void**>(field);
}

void FreeList::refill() {
    void* block = ensure_block_pool().allocate(object_size_ * objects_per_block);
    if (block == nullptr) return;
    // Registered once only: a second insertion would make the chain of lists loop. Release keeps
    // the registration, so a later refill skips this.
    if (!registered_) {
        registered_ = true;
        next_list_ = registered_lists;
        registered_lists = this;
    }
    // Chained in address order: object i points to object i + 1, the last
    // to null.
    char* first = static_cast<char*>(block);
    for (int i = 0; i < objects_per_block; ++i) {
        char* object = first + static_cast<std::size_t>(i) * object_size_;
        link(object) = i + 1 < objects_per_block ? object + object_size_ : nullptr;
    }
    // This overwrites head_, so refill may run only on an empty list.
    head_ = first;
}

void* FreeList::take() {
    if (head_ == nullptr) refill();
    if (head_ == nullptr) {
        report("error", "Out of memory");
        return nullptr;
    }
    void* object = head_;
    // The link must be read before the caller overwrites the object's bytes.
    head_ = link(object);
    return object;
}

void FreeList::give(void* object) {
    link(object) = head_;
    head_ = object;
}

std::size_t FreeList::free_count() const {
    std::size_t n = 0;
    for (void* p = head_; p != nullptr; p = link(p)) ++n;
    return n;
}

void* FreeList::allocate(std::size_t size) {
    // Another size, such as a larger derived class, bypasses the list; release must be given the
    // same size to choose the matching path.
    if (size != object_size_) return ::operator new(size, std::nothrow);
    return take();
}

void FreeList::release(void* object, std::size_t size) {
    if (object == nullptr) return;
    if (size != object_size_) {
        ::operator delete(object);
        return;
    }
    give(object);
}
