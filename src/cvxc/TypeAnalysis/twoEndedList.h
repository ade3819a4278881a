// A list of pointers kept in one array with room at both ends once it has grown at an end: pieces
// are put in and taken out at the front as cheaply as at the back, and an insertion or erasure
// inside moves the shorter side. An isle's variables grow at the front (a reduction puts what it
// settled in front) and at the back (a merge appends the newer isle), and a merge drops the older
// copies of shared variables, which stand at the front. A copy takes only the pieces, as a
// std::vector's does; std::deque would allocate even for the many short lists of small isles.
// A list made by sharing() reads the other's pieces in place until either changes its own: the
// search copies its working isle at every step, and a step rebuilds the lists it reads. A list
// lent (class lending) is written in place by its borrower, which notes every piece it overwrites
// in a journal, so that the lent list is itself again when it is given back: a search step works
// in its isle's array and the undo costs what the step changed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

namespace cvx::compiler::twoEnded {

// Buffers of the smallest size that lists gave back, kept for the next list that needs one: most
// lists of an isle's variables hold a few pointers, and every isle made or merged takes one. At
// most `kept` wait; the rest go back to the allocator, and so do all at drop() and at the end of
// the thread.
template <class T> class spareBuffers {
public:
  static constexpr std::size_t smallCapacity = 8;
  static constexpr std::size_t kept = 256;
  static T* take(std::size_t capacity) {
    store& s = here();
    if (capacity == smallCapacity && s.count != 0) return s.buffers[--s.count];
    return std::allocator<T>().allocate(capacity);
  }
  static void give(T* buffer, std::size_t capacity) {
    store& s = here();
    if (capacity != smallCapacity || s.count == kept || s.closed) {
      std::allocator<T>().deallocate(buffer, capacity);
      return;
    }
    if (s.count == 0) closeAtThreadEnd();
    s.buffers[s.count++] = buffer;
  }
  static void drop() {
    store& s = here();
    while (s.count != 0) std::allocator<T>().deallocate(s.buffers[--s.count], smallCapacity);
  }

private:
  // Plain data, so that it stays readable while other thread-local objects holding lists end.
  struct store {
    T* buffers[kept];
    std::size_t count;
    bool closed;
  };
  static store& here() {
    static thread_local store s{};
    return s;
  }
  static void closeAtThreadEnd() {
    struct closer {
      ~closer() {
        drop();
        here().closed = true;
      }
    };
    static thread_local closer c;
    (void)c;
  }
};

template <class T> class lending;

// What the lists sharing one array know of it: how many read it, whether one was made by sharing()
// (then a write takes a copy), and the journal of the pieces overwritten while lists of it are lent
// (as places in the array and the pieces they held, the oldest first).
template <class T> struct sharedArray {
  std::size_t readers = 1;
  bool copyOnWrite = false;
  std::size_t lendings = 0;
  std::vector<std::pair<std::size_t, T>> journal;
};

// Shareable: the list can be made by sharing() or lent (each write then checks whether the array
// is shared); the others pay nothing for it.
template <class T, bool Shareable = false> class list {
  friend class lending<T>;

  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "the list moves its pieces as bytes");

public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<T*>;
  using const_reverse_iterator = std::reverse_iterator<const T*>;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;

  list() = default;
  list(std::initializer_list<T> values) : list(values.begin(), values.end()) {}
  template <class It, class = typename std::iterator_traits<It>::iterator_category> list(It first, It last) {
    for (; first != last; ++first) push_back(*first);
  }
  list(const std::vector<T>& values) : list(values.begin(), values.end()) {}
  list(const list& other) {
    reserveRoom(0, other.size_);
    copyBytes(begin(), other.begin(), other.size_);
    size_ = other.size_;
  }
  // A copy with room for the count of pieces in front, for a copy that is about to grow there.
  list(const list& other, std::size_t frontRoom) {
    reserveRoom(frontRoom, other.size_);
    first_ = frontRoom;
    copyBytes(begin(), other.begin(), other.size_);
    size_ = other.size_;
  }
  list(list&& other) noexcept
      : buffer_(other.buffer_), capacity_(other.capacity_), first_(other.first_), size_(other.size_),
        sharers_(other.sharers_) {
    other.buffer_ = nullptr;
    other.sharers_ = nullptr;
    other.capacity_ = other.first_ = other.size_ = 0;
  }
  // A list of the other's pieces that shares its array until one of the two writes to it (then
  // that one takes a copy of its own): a copy that costs nothing when it is only read.
  static list sharing(const list& other) {
    static_assert(Shareable, "only a shareable list shares its array");
    if (!other.buffer_) return list();
    if (!other.sharers_) other.sharers_ = new sharedArray<T>;
    other.sharers_->copyOnWrite = true;
    return other.anotherReader();
  }
  // The forms the solver's loops call most are inlined by force: the checks of a shareable list
  // would otherwise keep them out of line.
  [[gnu::always_inline]] ~list() { release(); }
  list& operator=(const list& other) {
    if (this != &other) {
      list copy(other);
      swap(copy);
    }
    return *this;
  }
  list& operator=(list&& other) noexcept {
    if (this != &other) {
      release();
      buffer_ = other.buffer_;
      capacity_ = other.capacity_;
      first_ = other.first_;
      size_ = other.size_;
      sharers_ = other.sharers_;
      other.buffer_ = nullptr;
      other.sharers_ = nullptr;
      other.capacity_ = other.first_ = other.size_ = 0;
    }
    return *this;
  }

  // The forms that can write take the array for this list alone first.
  T* begin() {
    ownPieces();
    return buffer_ + first_;
  }
  T* end() { return begin() + size_; }
  const T* begin() const { return buffer_ + first_; }
  const T* end() const { return begin() + size_; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t k) { return begin()[k]; }
  const T& operator[](std::size_t k) const { return buffer_[first_ + k]; }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  void swap(list& other) noexcept {
    std::swap(sharers_, other.sharers_);
    std::swap(buffer_, other.buffer_);
    std::swap(capacity_, other.capacity_);
    std::swap(first_, other.first_);
    std::swap(size_, other.size_);
  }
  void clear() {
    if (Shareable && sharers_) {
      release();
      buffer_ = nullptr;
      capacity_ = first_ = 0;
    }
    size_ = 0;
  }
  // Room for the count of pieces, at the back.
  void reserve(std::size_t count) {
    if (count > size_) reserveRoom(0, count - size_);
  }
  void push_back(T value) {
    reserveRoom(0, 1);
    ownPieces(first_ + size_, first_ + size_ + 1);
    buffer_[first_ + size_++] = value;
  }
  void push_front(T value) {
    reserveRoom(1, 0);
    ownPieces(first_ - 1, first_);
    buffer_[--first_] = value;
    ++size_;
  }
  // Keeps the pieces [from, to) and lets the others go without writing to the array: a shared
  // array stays shared.
  void keepOnly(std::size_t from, std::size_t to) {
    first_ += from;
    size_ = to - from;
  }
  // Whether a write would copy the array: a list made by sharing() reads it too.
  bool writeCopies() const { return Shareable && sharers_ && sharers_->readers > 1 && sharers_->copyOnWrite; }
  // Opens the count of places in front of the list and answers the first; the caller fills them.
  T* openFront(std::size_t count) {
    reserveRoom(count, 0);
    ownPieces(first_ - count, first_);
    first_ -= count;
    size_ += count;
    return pieces();
  }

  T* insert(const T* at, T value) { return insert(at, &value, &value + 1); }
  template <class It, class = typename std::iterator_traits<It>::iterator_category>
  [[gnu::always_inline]] T* insert(const T* at, It first, It last) {
    const std::size_t k = index(at);
    const std::size_t count = static_cast<std::size_t>(std::distance(first, last));
    if (count == 0) return begin() + k;
    if (k < size_ - k) {
      // The front side is shorter: it moves forward to open the gap.
      reserveRoom(count, 0);
      ownPieces(first_ - count, first_ + k);
      copyBytes(pieces() - count, pieces(), k);
      first_ -= count;
    } else {
      reserveRoom(0, count);
      ownPieces(first_ + k, first_ + size_ + count);
      copyBytes(pieces() + k + count, pieces() + k, size_ - k);
    }
    size_ += count;
    std::copy(first, last, pieces() + k);
    return pieces() + k;
  }
  T* erase(const T* at) { return erase(at, at + 1); }
  [[gnu::always_inline]] T* erase(const T* from, const T* to) {
    const std::size_t k = index(from);
    const std::size_t count = index(to) - k;
    if (k < size_ - k - count) {
      // The front side is shorter: it moves back over the gap.
      ownPieces(first_ + count, first_ + count + k);
      copyBytes(pieces() + count, pieces(), k);
      first_ += count;
    } else {
      ownPieces(first_ + k, first_ + size_ - count);
      copyBytes(pieces() + k, pieces() + k + count, size_ - k - count);
    }
    size_ -= count;
    return pieces() + k;
  }

  friend bool operator==(const list& a, const list& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const list& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

private:
  [[gnu::always_inline]] void release() {
    if (!buffer_) return;
    if (Shareable && sharers_) [[unlikely]] {
      if (!leaveShared()) return;
    }
    spareBuffers<T>::give(buffer_, capacity_);
  }
  // Whether this list was the last of those sharing the array, which it then gives back.
  [[gnu::noinline]] bool leaveShared() {
    const bool last = --sharers_->readers == 0;
    if (last) delete sharers_;
    sharers_ = nullptr;
    return last;
  }
  T* pieces() { return buffer_ + first_; }
  // One more list of the pieces, in the array whose sharers this one counts already.
  list anotherReader() const {
    list reader;
    ++sharers_->readers;
    reader.buffer_ = buffer_;
    reader.capacity_ = capacity_;
    reader.first_ = first_;
    reader.size_ = size_;
    reader.sharers_ = sharers_;
    return reader;
  }
  // Before a write to the whole list (the writable begin() and end(), operator[], front() and
  // back()): a shared array is copied, never journalled, so that the list is its array's only
  // writer afterwards. A begin() and an end() taken one after the other then point into one
  // array; journalling the whole list twice could fill the journal between the two and leave them
  // in different arrays.
  [[gnu::always_inline]] void ownPieces() {
    if (Shareable && sharers_) [[unlikely]]
      ownAllPieces();
  }
  // Before a write to the array's places [from, to): an array shared with a list made by sharing()
  // is copied, one no longer shared is kept; where lists are lent, what the places hold goes to
  // the journal (a long stretch is copied instead: the list then goes on alone). The journal holds
  // at most as many pieces as the array has places: past that, the lendings would keep more than
  // a copy of the array, and the writer copies it instead.
  [[gnu::always_inline]] void ownPieces(std::size_t from, std::size_t to) {
    if (Shareable && sharers_) [[unlikely]]
      ownSharedPieces(from, to);
  }
  static constexpr std::size_t longestJournalled = 64;
  bool journalTakes(std::size_t count) const {
    return !sharers_->copyOnWrite && sharers_->lendings != 0 && count <= longestJournalled &&
           sharers_->journal.size() + count <= std::max(capacity_, longestJournalled);
  }
  [[gnu::noinline]] void ownSharedPieces(std::size_t from, std::size_t to) {
    if (sharers_->readers == 1) {
      delete sharers_;
      sharers_ = nullptr;
      return;
    }
    if (journalTakes(to - from)) {
      for (std::size_t k = from; k < to; ++k) sharers_->journal.emplace_back(k, buffer_[k]);
      return;
    }
    copyOut();
  }
  [[gnu::noinline]] void ownAllPieces() {
    if (sharers_->readers == 1) {
      delete sharers_;
      sharers_ = nullptr;
      return;
    }
    copyOut();
  }
  // The list's pieces in an array of its own, leaving the shared one to the other readers.
  void copyOut() {
    --sharers_->readers;
    sharers_ = nullptr;
    T* buffer = spareBuffers<T>::take(capacity_);
    copyBytes(buffer + first_, buffer_ + first_, size_);
    buffer_ = buffer;
  }
  std::size_t index(const T* at) const { return static_cast<std::size_t>(at - begin()); }
  static void copyBytes(T* to, const T* from, std::size_t count) {
    if (count != 0) std::memmove(static_cast<void*>(to), static_cast<const void*>(from), count * sizeof(T));
  }
  // Makes the free places at the front at least `front`, at the back at least `back`. What grows
  // gets room in proportion to the size, so that repeated growth costs little; the other end
  // keeps what it had, up to as much.
  void reserveRoom(std::size_t front, std::size_t back) {
    const std::size_t backRoom = capacity_ - first_ - size_;
    if (first_ >= front && backRoom >= back) return;
    const std::size_t newFront = first_ >= front ? std::min(first_, size_ + 4) : front + size_ + 4;
    std::size_t newBack = backRoom >= back ? std::min(backRoom, size_ + 4) : back + size_ + 4;
    // A small list takes the smallest size, with the rest as room at the back.
    constexpr std::size_t smallest = spareBuffers<T>::smallCapacity;
    if (newFront + size_ + newBack < smallest) newBack = smallest - newFront - size_;
    const std::size_t capacity = newFront + size_ + newBack;
    T* buffer = spareBuffers<T>::take(capacity);
    copyBytes(buffer + newFront, pieces(), size_);
    release();
    buffer_ = buffer;
    capacity_ = capacity;
    first_ = newFront;
  }

  T* buffer_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t first_ = 0;
  std::size_t size_ = 0;
  // What the lists that share the array know of it, while one was made by sharing() or lent.
  mutable sharedArray<T>* sharers_ = nullptr;
};

// A list lent to a borrower, who writes in its array: every piece the borrower overwrites goes to
// the array's journal first, and giving the list back writes them back. Lendings of one array
// nest: the last made is given back first.
template <class T> class lending {
public:
  using lentList = list<T, true>;
  // Takes the list, which is left empty.
  explicit lending(lentList& lent) : lent_(std::move(lent)) {
    if (!lent_.buffer_) return;
    if (!lent_.sharers_) lent_.sharers_ = new sharedArray<T>;
    ++lent_.sharers_->lendings;
    journalHeight_ = lent_.sharers_->journal.size();
  }
  lending(const lending&) = delete;
  lending& operator=(const lending&) = delete;
  ~lending() {
    if (!given_) endLending();
  }
  // The borrower's list: the lent pieces, in the lent array.
  lentList borrower() const { return lent_.buffer_ ? lent_.anotherReader() : lentList(); }
  // Whether the list reads the lent array: a borrower that copied its pieces out does not.
  bool isReadBy(const lentList& list) const { return lent_.buffer_ && list.buffer_ == lent_.buffer_; }
  // The lent list as it was lent; the borrower's list (and every list made from it since) is
  // gone first.
  lentList giveBack() {
    if (sharedArray<T>* shared = lent_.sharers_) {
      std::vector<std::pair<std::size_t, T>>& journal = shared->journal;
      while (journal.size() > journalHeight_) {
        lent_.buffer_[journal.back().first] = journal.back().second;
        journal.pop_back();
      }
    }
    endLending();
    given_ = true;
    return std::move(lent_);
  }

private:
  // The journal is kept while a lending of the array lasts.
  void endLending() {
    sharedArray<T>* shared = lent_.sharers_;
    if (shared && --shared->lendings == 0) shared->journal.clear();
  }
  lentList lent_;
  std::size_t journalHeight_ = 0;
  bool given_ = false;
};

} // namespace cvx::compiler::twoEnded
