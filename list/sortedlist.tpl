#pragma once
// The archive tree's containers.
//
// CVector<T>        growable array of T pointers that owns its elements. The slot after the
//                   last element always holds null, so next() needs no count test. Capacity is a
//                   power of two (at least 2) and holds at most capacity - 1 elements; it doubles
//                   when the last slot fills and halves when a removal starts from capacity / 4
//                   elements.
// CReferenceVector  the same, but it never destroys what it holds.
// CSorted<List, Class>  keeps List sorted by the policy Class and refuses equal names.
// CNamed<List>      CSorted by NameSort, plus lookup and find-or-create by name.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "list/exception.h"

template <class T>
class CVector {
public:
    CVector() { reset(2); }
    CVector(const CVector&) = delete;
    CVector& operator=(const CVector&) = delete;
    virtual ~CVector() {
        for (T** p = begin_; p != end_; ++p) destroy(*p);
        delete[] begin_;
    }

    uint32_t count() const { return static_cast<uint32_t>(end_ - begin_); }
    uint32_t slotCapacity() const { return capacity_; }
    T* at(uint32_t i) const { return i < count() ? begin_[i] : nullptr; }

    void push(T* x) {
        *end_ = x;
        advanceEnd();
    }

    void insertAt(uint32_t i, T* x) {
        uint32_t n = count();
        if (i >= n) {
            push(x);
            return;
        }
        advanceEnd();  // one more slot; the old terminator moves into it below
        std::memmove(begin_ + i + 1, begin_ + i, (n - i) * sizeof(T*));
        begin_[i] = x;
    }

    void removeAt(uint32_t i) {
        if (T* x = extractAt(i)) destroy(x);
    }

    T* extractAt(uint32_t i) {
        uint32_t n = count();
        if (i >= n) return nullptr;
        T* x = begin_[i];
        takeOut(i);
        return x;
    }

    // Forgets the elements without destroying them.
    void clear() {
        if (capacity_ > 4) {
            delete[] begin_;
            reset(2);
        } else {
            end_ = cursor_ = begin_;
            *begin_ = nullptr;
        }
    }

    // 1-based position of the very object x, 0 when absent.
    uint32_t positionOf(const T* x) const {
        for (T** p = begin_; p != end_; ++p)
            if (*p == x) return static_cast<uint32_t>(p - begin_) + 1;
        return 0;
    }

    void rewind() { cursor_ = begin_; }
    T* next() {
        T* x = *cursor_;
        if (x) ++cursor_;
        return x;
    }
    // Destroys the element last returned by next(); the following next() returns its successor.
    void removeCurrent() {
        if (cursor_ == begin_) return;
        uint32_t i = static_cast<uint32_t>(cursor_ - begin_) - 1;
        removeAt(i);
        cursor_ = begin_ + i;
    }

protected:
    static void destroy(T* x) {
        if constexpr (std::is_void_v<T>)
            ::operator delete(x);
        else
            delete x;
    }

private:
    void reset(uint32_t capacity) {
        capacity_ = capacity;
        begin_ = new T*[capacity];
        begin_[0] = nullptr;
        end_ = cursor_ = begin_;
        limit_ = begin_ + capacity - 1;
    }

    // Grows the element range by one slot and writes a fresh terminator.
    void advanceEnd() {
        if (end_ == limit_) {
            uint32_t bigger = capacity_ * 2;
            T** slots = new T*[bigger];
            std::memcpy(slots, begin_, capacity_ * sizeof(T*));
            relocate(slots, bigger);
        }
        ++end_;
        *end_ = nullptr;
    }

    // Removes slot i, closing the gap and halving the array when it got sparse.
    void takeOut(uint32_t i) {
        uint32_t n = count();
        std::memmove(begin_ + i, begin_ + i + 1, (n - i - 1) * sizeof(T*));
        if (capacity_ > 2 && n == capacity_ / 4) {
            uint32_t smaller = capacity_ / 2;
            T** slots = new T*[smaller];
            std::memcpy(slots, begin_, n * sizeof(T*));
            relocate(slots, smaller);
        }
        end_ = begin_ + (n - 1);
        *end_ = nullptr;
        if (cursor_ > end_) cursor_ = end_;
    }

    void relocate(T** slots, uint32_t capacity) {
        cursor_ = slots + (cursor_ - begin_);
        end_ = slots + (end_ - begin_);
        delete[] begin_;
        begin_ = slots;
        capacity_ = capacity;
        limit_ = begin_ + capacity - 1;
    }

    uint32_t capacity_ = 0;
    T** begin_ = nullptr;
    T** end_ = nullptr;
    T** limit_ = nullptr;
    T** cursor_ = nullptr;
};

template <class T>
class CReferenceVector : public CVector<T> {
public:
    ~CReferenceVector() override { this->clear(); }
};

// Orders by name, byte by byte as unsigned values; a prefix orders first.
struct NameSort {
    static int compare(const std::string& a, const std::string& b) {
        size_t n = a.size() < b.size() ? a.size() : b.size();
        int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
        if (c != 0) return c;
        return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    }
    template <class A, class B>
    static int compare(const A* a, const B* b) {
        return compare(a->name, b->name);
    }
};

template <class List, class Class>
class CSorted : public List, public Class {
public:
    using Element = std::remove_pointer_t<decltype(std::declval<List&>().at(0))>;

    // 1-based position of x once stored; 0 (x not stored, still the caller's) when its name is taken.
    uint32_t insert(Element* x) {
        bool found = false;
        uint32_t lo = search(x->name, found);
        if (found) return 0;
        this->insertAt(lo, x);
        if (!isSorted())
            throw new CException("list/sortedlist.tpl", "CSorted<List,Class>::insert", 121,
                                 "sort-state corrupted");
        return lo + 1;
    }

    bool isSorted() const {
        for (uint32_t i = 1; i < this->count(); ++i)
            if (Class::compare(this->at(i - 1)->name, this->at(i)->name) > 0) return false;
        return true;
    }

    // 1-based position of the stored element named like x, 0 when none.
    uint32_t indexOf(const Element* x) const {
        bool found = false;
        uint32_t i = search(x->name, found);
        return found ? i + 1 : 0;
    }

    void remove(const Element* x) { this->removeAt(indexOf(x) - 1); }
    Element* detach(const Element* x) { return this->extractAt(indexOf(x) - 1); }

protected:
    // Binary search by name: the match's position (found = true) or the insertion point.
    uint32_t search(const std::string& key, bool& found) const {
        uint32_t lo = 0, hi = this->count();
        found = false;
        while (lo < hi) {
            uint32_t mid = (lo + hi) / 2;
            int c = Class::compare(this->at(mid)->name, key);
            if (c > 0)
                hi = mid;
            else if (c < 0)
                lo = mid + 1;
            else {
                found = true;
                return mid;
            }
        }
        return lo;
    }
};

template <class List>
class CNamed : public CSorted<List, NameSort> {
public:
    using Element = typename CSorted<List, NameSort>::Element;

    Element* find(const std::string& name) const {
        bool found = false;
        uint32_t i = this->search(name, found);
        return found ? this->at(i) : nullptr;
    }

    Element* findOrCreate(const std::string& name) {
        bool found = false;
        uint32_t i = this->search(name, found);
        if (found) return this->at(i);
        auto* x = new Element();
        x->name = name;
        this->insertAt(i, x);
        return x;
    }
};
