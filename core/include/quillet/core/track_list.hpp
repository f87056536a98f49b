// The ordered track list of a project, copy-on-write per track.
//
// An undo snapshot is a copy of the whole editable state, taken before every
// edit; the history holds 80 of them. A project of 64 tracks x 2,000 clips would
// copy 128,000 clips per edit and keep ten million in the history if every copy
// were deep. Instead each track lives in its own heap block that copies of the
// list (undo snapshots, project clones for jobs) share, and a shared track is
// copied only when an edit is about to change it. Observably the copies are
// deep: a track reachable from a snapshot is never changed again.
//
// Reading goes through const references; changing a track goes through edit(),
// which copies the track first when another list may hold it. Whether a track
// is shared is a flag set on both sides by every copy of the list (not the
// reference count), so the decision is exact and never depends on what other
// threads do with their copies. A list and its copies may be read from several
// threads; each list is changed by one thread only.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "quillet/core/track.hpp"

namespace quillet::core {

class TrackList {
    struct Slot {
        std::shared_ptr<Track> track;
        // Set when another list may hold the same track; cleared by edit()'s copy.
        // Mutable because copying a const list must mark the source too.
        mutable bool shared = false;
    };
    using SlotIter = std::vector<Slot>::const_iterator;

  public:
    class const_iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = Track;
        using difference_type = std::ptrdiff_t;
        using pointer = const Track*;
        using reference = const Track&;

        const_iterator() = default;
        reference operator*() const { return *it_->track; }
        pointer operator->() const { return it_->track.get(); }
        reference operator[](difference_type n) const { return *it_[n].track; }
        const_iterator& operator++() {
            ++it_;
            return *this;
        }
        const_iterator operator++(int) {
            auto c = *this;
            ++it_;
            return c;
        }
        const_iterator& operator--() {
            --it_;
            return *this;
        }
        const_iterator operator--(int) {
            auto c = *this;
            --it_;
            return c;
        }
        const_iterator& operator+=(difference_type n) {
            it_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            it_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.it_ - b.it_;
        }
        bool operator==(const const_iterator& o) const { return it_ == o.it_; }
        auto operator<=>(const const_iterator& o) const { return it_ <=> o.it_; }

      private:
        friend class TrackList;
        explicit const_iterator(SlotIter it) : it_(it) {}
        SlotIter it_{};
    };
    using iterator = const_iterator;
    using value_type = Track;
    using size_type = std::size_t;

    TrackList() = default;
    explicit TrackList(std::vector<Track> tracks);
    // Shares every track with `other` (both sides then copy before changing one).
    TrackList(const TrackList& other);
    TrackList& operator=(const TrackList& other);
    TrackList(TrackList&&) noexcept = default;
    TrackList& operator=(TrackList&&) noexcept = default;
    ~TrackList() = default;

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    const Track& operator[](std::size_t index) const { return *slots_[index].track; }
    const Track& front() const { return *slots_.front().track; }
    const Track& back() const { return *slots_.back().track; }
    const_iterator begin() const { return const_iterator(slots_.begin()); }
    const_iterator end() const { return const_iterator(slots_.end()); }

    // The first track with this id, or null.
    const Track* find(std::uint64_t id) const;
    std::optional<std::size_t> index_of(std::uint64_t id) const;

    // The track at `index`, ready to be changed: copied first when shared.
    Track& edit(std::size_t index);
    // Same for the first track with this id; null when there is none.
    Track* edit_by_id(std::uint64_t id);

    Track& push_back(Track track);
    Track& insert(std::size_t index, Track track);
    void erase(std::size_t index);
    void clear() { slots_.clear(); }

    // Whether both lists hold the very same track object at `index` (a copy that
    // no edit has touched since). For memory accounting and tests.
    bool shares_track(std::size_t index, const TrackList& other, std::size_t other_index) const {
        return slots_[index].track == other.slots_[other_index].track;
    }

    // Compares the tracks' values.
    bool operator==(const TrackList& other) const;

  private:
    void mark_shared() const;
    std::vector<Slot> slots_;
};

// The project end: the largest saturated clip end over the tracks, 0 without clips.
std::uint64_t tracks_end_frame(const TrackList& tracks);

}  // namespace quillet::core
