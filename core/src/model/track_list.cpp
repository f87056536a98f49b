/*
 * Holds tracks behind shared pointers with a per-slot shared flag, so copying a list is cheap. A
 * copy shares every track and flags the slots of both lists. edit() clones a flagged track before
 * handing out a mutable reference, so the other list keeps its version. Equality compares pointers
 * before contents.
 */
#include "quillet/core/track_list.hpp"

#include <algorithm>

namespace quillet::core {

TrackList::TrackList(std::vector<Track> tracks) {
    slots_.reserve(tracks.size());
    for (Track& t : tracks)
        slots_.push_back({std::make_shared<Track>(std::move(t)), false});
}

// Both sides are flagged because either may edit next, and that edit must not reach the other.
TrackList::TrackList(const TrackList& other) : slots_(other.slots_) {
    other.mark_shared();
    mark_shared();
}

TrackList& TrackList::operator=(const TrackList& other) {
    if (this != &other) {
        slots_ = other.slots_;
        other.mark_shared();
        mark_shared();
    }
    return *this;
}

// Written through const objects, including the source of a copy, so the flag is set from a const
// method.
void TrackList::mark_shared() const {
    for (const Slot& s : slots_)
        s.shared = true;
}

const Track* TrackList::find(std::uint64_t id) const {
    for (const Slot& s : slots_) {
        if (s.track->id == id)
            return s.track.get();
    }
    return nullptr;
}

std::optional<std::size_t> TrackList::index_of(std::uint64_t id) const {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].track->id == id)
            return i;
    }
    return std::nullopt;
}

// The index must be in range; it is not checked.
Track& TrackList::edit(std::size_t index) {
    Slot& slot = slots_[index];
    // Only a flagged slot is cloned. The clone starts unflagged, so later edits of this slot reuse
    // it without copying again.
    if (slot.shared) {
        slot.track = std::make_shared<Track>(*slot.track);
        slot.shared = false;
    }
    return *slot.track;
}

Track* TrackList::edit_by_id(std::uint64_t id) {
    const auto index = index_of(id);
    // Null for an unknown id. A found track is unshared first, as with edit().
    return index ? &edit(*index) : nullptr;
}

// New tracks start unflagged because no other list holds them.
Track& TrackList::push_back(Track track) {
    slots_.push_back({std::make_shared<Track>(std::move(track)), false});
    return *slots_.back().track;
}

// An index equal to the size appends.
Track& TrackList::insert(std::size_t index, Track track) {
    const auto it = slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(index),
                                  Slot{std::make_shared<Track>(std::move(track)), false});
    return *it->track;
}

void TrackList::erase(std::size_t index) {
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(index));
}

bool TrackList::operator==(const TrackList& other) const {
    if (slots_.size() != other.slots_.size())
        return false;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const auto& a = slots_[i].track;
        const auto& b = other.slots_[i].track;
        // The same pointer means equal without a field-by-field compare, which is the usual case
        // between a list and its copies.
        if (a != b && !(*a == *b))
            return false;
    }
    return true;
}

std::uint64_t tracks_end_frame(const TrackList& tracks) {
    std::uint64_t end = 0;
    // The largest clip end over all tracks; 0 when there are no tracks or no clips.
    for (const Track& t : tracks) {
        for (const Clip& c : t.clips)
            end = std::max(end, c.end());
    }
    return end;
}

}  // namespace quillet::core
