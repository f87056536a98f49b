// Who owns a sample file, and when a file another run left may be taken: the
// one rule recovery of takes and the start-up sweep of sample files follow.
//
// A data folder is often shared: by several machines over NFS, or with a
// container that has its own process numbers. A process id means something
// only on the machine, in the boot and in the process namespace it came from,
// so the owner written into a file's name names all of them:
//   <pid>-<start ticks>-<machine>m<boot>n<pid namespace>
// (<machine>: the first 12 hex digits of /etc/machine-id; <boot>: the first 12
// hex digits of the boot id; <pid namespace>: the inode of /proc/self/ns/pid).
// A run that cannot read its machine id leaves "<machine>m" out, as earlier
// versions did; the earliest wrote only <pid>-<start ticks>.
//
// Besides, every sample file's maker holds an advisory lock (an open file
// description lock, taken for writing) on it for the file's whole life, and a
// take gets its name only once that lock is held. The lock covers one byte
// far past any data (`kOwnerLockByte`), never the data itself: where
// byte-range locks are enforced (SMB mounts), a lock over the data would
// refuse the file's own writes through its other handles. Where this /proc
// can tell (below), the owner's process is looked up before its lock is
// asked: a program still at work never finds its file's lock held by
// another, not even for the moment while it makes the file. So:
//  - a file whose lock another holds is left alone;
//  - a stamp of this boot and namespace, or one naming neither boot nor
//    machine, is looked up in this /proc (its id and start time);
//  - a stamp of this boot in another namespace: the lock was free, so its
//    program has ended (where locks cannot be had: once the file went
//    unwritten for `kSecondsUntilAForeignFileIsLeft`);
//  - a stamp of another boot of this machine, on a file last written before
//    this boot began: its program ended with that boot, whatever the file's
//    age;
//  - a stamp of another machine, or of another boot whose machine it does not
//    name: that machine's locks may not reach us (NFS mounted without locks, a
//    lease lost while the machine slept), and a take that was stopped but not
//    saved, or a saved take under its plain name, is never written again while
//    its program runs, so nothing here tells a running program from an ended
//    one. Such a file is never removed, renamed or moved. A take of it that
//    went unwritten for `kSecondsUntilAForeignFileIsLeft` may be copied
//    (recovery copies it once), the take staying where it is for its own
//    machine to recover; any other file of it is left alone.
// A machine id should be one installation's own, yet systems cloned from one
// image often share it: a file stamped with this machine and another boot but
// written since this boot began may be such a twin's, and is judged as
// another machine's.
// Files the user does not own, and anything that is not a regular file, are
// never the user's to take: they are left without a word.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "process_stamp.hpp"

namespace quillet::core {

inline constexpr std::int64_t kSecondsUntilAForeignFileIsLeft = 60;

// The byte the owner's lock covers, the same for the maker and for whoever
// judges the file: far beyond any file's size, yet within every file
// system's lock range (as databases kept on shared folders do).
inline constexpr off_t kOwnerLockByte = off_t{1} << 62;

// The machine, the boot and the process namespace a process ran in.
struct RunPlace {
    // The first 12 hex digits of /proc/sys/kernel/random/boot_id.
    std::string boot;
    // The inode of /proc/self/ns/pid.
    std::uint64_t pid_namespace = 0;
    // The first 12 hex digits of /etc/machine-id; empty where unknown (names
    // of earlier versions, a run that could not read it).
    std::string machine;
    bool operator==(const RunPlace&) const = default;
};

struct SampleFileOwner {
    ProcessStamp process;
    // None on names made by earlier versions, and where this run could not
    // read its boot or namespace.
    std::optional<RunPlace> place;
    bool operator==(const SampleFileOwner&) const = default;
};

// This process's owner (read once per process id).
SampleFileOwner this_run_owner();

// "<pid>-<start>-<machine>m<boot>n<namespace>", "<pid>-<start>-<boot>n<namespace>"
// without a machine, or "<pid>-<start>" without a place; parsing accepts
// exactly these forms.
std::string owner_text(const SampleFileOwner& owner);
std::optional<SampleFileOwner> parse_owner(std::string_view text);

// A decimal number that is the whole of `text` (no sign, no spaces), as the
// parts of a sample file's name are written; none for anything else.
std::optional<std::uint64_t> parse_name_number(std::string_view text);

// What is known of a file another run left.
enum class OwnerLock {
    HeldElsewhere,  // someone holds the file's lock
    Free,           // the lock was free (and is held now by who asked)
    Unsupported,    // the file system has no locks to ask
};
enum class OwnerPlace {
    Here,
    EarlierVersion,  // the stamp names neither boot nor machine
    OtherNamespace,
    OtherBoot,     // another boot of this machine (or of a twin sharing its id)
    OtherMachine,  // another machine, or another boot whose stamp names no machine
};
struct OwnerFacts {
    OwnerLock lock = OwnerLock::Unsupported;
    OwnerPlace place = OwnerPlace::Here;
    // What this /proc tells of the owner's process (read only where asked).
    bool process_ended = false;
    // How long ago the file was last written (negative: in the future).
    std::int64_t seconds_unwritten = 0;
    // How long ago this boot began (read only for another boot's file; none
    // where unknown).
    std::optional<std::int64_t> seconds_since_boot;
};

// A file last written less than this long before the boot time counts as
// written since: the boot time is whole seconds of a clock that may have been
// set since, and where in doubt a file is left (copied at most).
inline constexpr std::int64_t kBootTimeSlackSeconds = 2;

// When this boot began (seconds of the wall clock): the "btime" line of
// /proc/stat, whose text `proc_stat` holds; none without such a line.
std::optional<std::int64_t> boot_time_in(std::string_view proc_stat);

// What a start may do with a file another run left.
enum class OwnerVerdict {
    Stays,        // its owner may still run: the file is left alone
    MayBeCopied,  // another machine's, long unwritten: copied at most, never taken
    Ended,        // its owner has certainly ended: the file may be taken
};
OwnerVerdict owner_verdict(const OwnerFacts& facts);

// True when the file's owner has certainly ended, so the file may be taken.
bool owner_has_ended(const OwnerFacts& facts);

// Where `owner` ran, seen from this run.
OwnerPlace place_of(const SampleFileOwner& owner);

// Opens the sample file `name` in the folder open as `dir` and decides by the
// rule above; when its owner has ended, returns the open handle, which holds
// the file's lock where there are locks, so that no one else takes the file
// while the caller saves or removes it. None when the file stays (the caller's
// own files included), or is not the user's regular file. With `only_copy`
// given, a file that may only be copied is opened too, and `*only_copy` tells
// which of the two it is.
std::optional<int> open_if_owner_ended(int dir, const char* name, const SampleFileOwner& owner,
                                       bool* only_copy = nullptr);

// The rule for a file that no one keeps locked (a half-written copy of a
// take), last written at `modified` (seconds of the wall clock).
bool unlocked_files_owner_has_ended(const SampleFileOwner& owner, std::int64_t modified);

// Takes the lock a sample file's maker holds for the file's whole life, on its
// handle (open for writing): Free once it is held; HeldElsewhere when another
// holds it (the file is then not certainly the caller's: a new file whose lock
// someone took first is given up); Unsupported where there are no locks.
OwnerLock take_owner_lock(int fd);

// Whether a file its maker just created exclusively at `path`, open as `fd`,
// is certainly the maker's: another start judging the new file may hold its
// lock, or have taken the file already, before the maker could lock it, and
// left unlocked it would look ended to a program in another namespace. Such a
// file is given up: its name removed where it still names the file (the
// caller closes `fd` and makes another). Where there are no locks, the file is
// kept as it is.
bool claim_new_file(const std::string& path, int fd);

}  // namespace quillet::core
