// List<T>: a doubly linked list of values with a position-based and a
// value-based interface, and ListIter<T> to walk and edit it. The nodes of
// each element type come from that type's own free list, refilled from the
// block pool 256 nodes at a time, so adding and removing values does not
// touch the general heap in the common case.
//
// Layout: `last` is the last node; the `next` links form a ring (the last
// node's next is the first node) while `prev` of the first node is null.
// When no node can be had, "Out of memory" is reported and the list is left
// as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "foundation/block_pool.h"

template <class T>
class ListIter;

template <class T>
class List {
  public:
    struct Node {
        Node* prev;
        Node* next;  // chains the free nodes
        T value;

        static void* operator new(std::size_t size) noexcept { return free_nodes.allocate(size); }
        static void operator delete(void* p, std::size_t size) noexcept {
            free_nodes.release(p, size);
        }
    };
    // The free list of this element type's nodes.
    static inline constinit FreeList free_nodes{sizeof(Node), sizeof(Node*)};

    List() = default;
    List(const List& other) { append_all(other); }
    ~List() { clear(); }
    List& operator=(const List& other) {
        if (this != &other) {
            clear();
            append_all(other);
        }
        return *this;
    }

    int32_t count() const { return count_; }
    Node* last_node() const { return last_; }
    Node* first_node() const { return last_ != nullptr ? last_->next : nullptr; }

    void append(const T& value) {
        Node* n = new Node{nullptr, nullptr, value};
        if (n == nullptr) return;
        if (last_ == nullptr) {
            n->next = n;
        } else {
            n->next = last_->next;
            n->prev = last_;
            last_->next = n;
        }
        last_ = n;
        ++count_;
    }

    void prepend(const T& value) {
        Node* n = new Node{nullptr, nullptr, value};
        if (n == nullptr) return;
        if (last_ == nullptr) {
            n->next = n;
            last_ = n;
        } else {
            Node* f = last_->next;
            n->next = f;
            f->prev = n;
            last_->next = n;
        }
        ++count_;
    }

    // A position at or past the end appends, one of 0 or less prepends, any
    // other goes before the value now at that position.
    void insert_at(int32_t position, const T& value) {
        if (position >= count_) {
            append(value);
        } else if (position <= 0) {
            prepend(value);
        } else {
            insert_before(node_at(position), value);
        }
    }

    // Stops at the first value that finds no node.
    void append_all(const List& other) {
        Node* n = other.first_node();
        for (int32_t i = 0; i < other.count_; ++i, n = n->next) {
            int32_t before = count_;
            append(n->value);
            if (count_ == before) return;
        }
    }

    // The other list's values in front, in their order.
    void prepend_all(const List& other) {
        Node* n = other.last_;
        for (int32_t i = 0; i < other.count_; ++i, n = n->prev) {
            int32_t before = count_;
            prepend(n->value);
            if (count_ == before) return;
        }
    }

    // Not to be called on an empty list.
    void remove_last() {
        Node* l = last_;
        if (count_ != 1) {
            last_ = l->prev;
            last_->next = l->next;
        } else {
            last_ = nullptr;
        }
        delete l;
        --count_;
    }

    // Not to be called on an empty list.
    void remove_first() {
        Node* f = last_->next;
        if (count_ != 1) {
            last_->next = f->next;
            f->next->prev = nullptr;
        } else {
            last_ = nullptr;
        }
        delete f;
        --count_;
    }

    // A position past the end removes nothing.
    void remove_at(int32_t position) {
        ListIter<T> it(*this);
        it.first();
        for (int32_t i = 0; i < position && it.current != nullptr; ++i) it.next();
        it.remove();
    }

    void clear() {
        while (count_ > 0) remove_last();
    }

    // Null when the position is negative or not below count.
    T* at(int32_t position) {
        if (position < 0 || position >= count_) return nullptr;
        return &node_at(position)->value;
    }
    const T* at(int32_t position) const { return const_cast<List*>(this)->at(position); }

    T* find(const T& value) {
        Node* n = first_node();
        for (int32_t i = 0; i < count_; ++i, n = n->next) {
            if (n->value == value) return &n->value;
        }
        return nullptr;
    }

    // -1 when no value equals it.
    int32_t position_of(const T& value) const {
        Node* n = first_node();
        for (int32_t i = 0; i < count_; ++i, n = n->next) {
            if (n->value == value) return i;
        }
        return -1;
    }

    // The first equal value, or every one when all is non-zero.
    void remove_value(const T& value, int16_t all = 0) {
        ListIter<T> it(*this);
        it.first();
        while (it.current != nullptr) {
            if (it.current->value == value) {
                bool removed_last = it.current == last_;
                it.remove();
                if (!all) return;
                // From the last value the iterator steps back onto the new
                // last, which was looked at already.
                if (removed_last) return;
            } else {
                it.next();
            }
        }
    }

    bool operator==(const List& other) const {
        if (count_ != other.count_) return false;
        Node* a = first_node();
        Node* b = other.first_node();
        for (int32_t i = 0; i < count_; ++i, a = a->next, b = b->next) {
            if (!(a->value == b->value)) return false;
        }
        return true;
    }
    bool operator!=(const List& other) const { return !(*this == other); }

    // "( 1,2,3 )"; an empty list is "( )".
    void print(std::ostream& out) const {
        out << "( ";
        Node* n = first_node();
        for (int32_t i = 0; i < count_; ++i, n = n->next) {
            out << n->value << (i + 1 < count_ ? "," : " ");
        }
        out << ")";
    }

  private:
    friend class ListIter<T>;

    Node* node_at(int32_t position) const {
        Node* n = first_node();
        for (int32_t i = 0; i < position; ++i) n = n->next;
        return n;
    }

    void insert_before(Node* m, const T& value) {
        if (m == first_node()) {
            prepend(value);
            return;
        }
        Node* n = new Node{m->prev, m, value};
        if (n == nullptr) return;
        m->prev->next = n;
        m->prev = n;
        ++count_;
    }

    Node* last_ = nullptr;
    int32_t count_ = 0;
};

template <class T>
std::ostream& operator<<(std::ostream& out, const List<T>& list) {
    list.print(out);
    return out;
}

// Walks a list; `current` is the node it stands on, null when none.
template <class T>
class ListIter {
  public:
    using Node = typename List<T>::Node;

    explicit ListIter(List<T>& list) : list(&list) {}

    void first() { current = list->first_node(); }
    void last() { current = list->last_; }
    // From the last value to none; never wraps.
    void next() {
        if (current != nullptr) current = current == list->last_ ? nullptr : current->next;
    }
    // From the first value to none.
    void prev() {
        if (current != nullptr) current = current->prev;
    }

    // Removes the value it stands on and moves: from the first value to the
    // new first, from the last to the new last, from any other to the one
    // that followed it.
    void remove() {
        if (current == nullptr) return;
        if (current == list->first_node()) {
            list->remove_first();
            current = list->first_node();
        } else if (current == list->last_) {
            list->remove_last();
            current = list->last_;
        } else {
            Node* m = current;
            m->prev->next = m->next;
            m->next->prev = m->prev;
            current = m->next;
            delete m;
            --list->count_;
        }
    }

    // Before the value it stands on (at the front when that is the first).
    // Standing on none is the caller's error.
    void insert(const T& value) { list->insert_before(current, value); }

    T& value() const { return current->value; }

    List<T>* list;
    Node* current = nullptr;
};

extern template class List<int16_t>;
extern template class List<int32_t>;
