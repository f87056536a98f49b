#include "assets/sample_file_owner.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>

namespace quillet::core {
namespace {

// The boot's and the machine's part of a name: that many hex digits.
constexpr std::size_t kBootChars = 12;

bool is_boot_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool is_id_part(std::string_view text) {
    return text.size() == kBootChars && std::all_of(text.begin(), text.end(), is_boot_digit);
}

// The first hex digits of the id in the file at `path` (the boot id, the
// machine id), dashes left out; empty when unreadable.
std::string read_id_part(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char text[64] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    std::string id;
    for (ssize_t i = 0; i < n && id.size() < kBootChars; ++i) {
        if (is_boot_digit(text[i]))
            id += text[i];
        else if (text[i] != '-')
            break;
    }
    return id.size() == kBootChars ? id : std::string();
}

std::optional<RunPlace> read_place() {
    std::string boot = read_id_part("/proc/sys/kernel/random/boot_id");
    struct stat ns {};
    if (boot.empty() || ::stat("/proc/self/ns/pid", &ns) != 0)
        return std::nullopt;
    return RunPlace{std::move(boot), static_cast<std::uint64_t>(ns.st_ino),
                    read_id_part("/etc/machine-id")};
}

// When this boot began, read afresh: setting the clock moves it.
std::optional<std::int64_t> this_boot_began() {
    std::ifstream in("/proc/stat");
    std::ostringstream text;
    text << in.rdbuf();
    return boot_time_in(text.str());
}

// How long ago a file was last written (at `modified`) and, for one of
// another boot, how long ago this boot began: both from one look at the clock.
void note_times(OwnerFacts& facts, std::int64_t modified) {
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    facts.seconds_unwritten = now - modified;
    if (facts.place != OwnerPlace::OtherBoot)
        return;
    if (const auto began = this_boot_began())
        facts.seconds_since_boot = now - *began;
}

// The lock on the owner's byte; `type` F_WRLCK or F_RDLCK.
OwnerLock try_owner_lock(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kOwnerLockByte;
    lock.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return OwnerLock::Free;
    if (errno == EAGAIN || errno == EACCES)
        return OwnerLock::HeldElsewhere;
    // ENOLCK, EINVAL, EOPNOTSUPP and the like: no locks here to ask.
    return OwnerLock::Unsupported;
}

}  // namespace

SampleFileOwner this_run_owner() {
    // A forked child has an owner of its own, and may be in a namespace of
    // its own: read again for each process id.
    static std::mutex lock;
    static pid_t cached_pid = 0;
    static std::optional<RunPlace> cached_place;
    const ProcessStamp process = this_process_stamp();
    std::lock_guard guard(lock);
    if (cached_pid != process.pid) {
        cached_place = read_place();
        cached_pid = process.pid;
    }
    return {process, cached_place};
}

std::string owner_text(const SampleFileOwner& owner) {
    if (!owner.place)
        return stamp_text(owner.process);
    if (owner.place->machine.empty()) {
        return fmt::format("{}-{}n{}", stamp_text(owner.process), owner.place->boot,
                           owner.place->pid_namespace);
    }
    return fmt::format("{}-{}m{}n{}", stamp_text(owner.process), owner.place->machine,
                       owner.place->boot, owner.place->pid_namespace);
}

std::optional<std::uint64_t> parse_name_number(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    std::uint64_t value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<SampleFileOwner> parse_owner(std::string_view text) {
    // "<pid>-<start>" then, from a version that names the place,
    // "-<boot>n<namespace>", and from one that names the machine too,
    // "-<machine>m<boot>n<namespace>".
    const std::size_t first = text.find('-');
    const std::size_t second = first == std::string_view::npos ? first : text.find('-', first + 1);
    const auto process = parse_stamp(text.substr(0, second));
    if (!process)
        return std::nullopt;
    SampleFileOwner owner{*process, std::nullopt};
    if (second == std::string_view::npos)
        return owner;
    std::string_view place = text.substr(second + 1);
    std::string_view machine;
    if (place.size() > kBootChars && place[kBootChars] == 'm') {
        machine = place.substr(0, kBootChars);
        place.remove_prefix(kBootChars + 1);
        if (!is_id_part(machine))
            return std::nullopt;
    }
    if (place.size() < kBootChars + 2 || place[kBootChars] != 'n')
        return std::nullopt;
    const std::string_view boot = place.substr(0, kBootChars);
    if (!is_id_part(boot))
        return std::nullopt;
    const auto ns = parse_name_number(place.substr(kBootChars + 1));
    if (!ns)
        return std::nullopt;
    owner.place = RunPlace{std::string(boot), *ns, std::string(machine)};
    return owner;
}

std::optional<std::int64_t> boot_time_in(std::string_view proc_stat) {
    constexpr std::string_view kKey = "btime ";
    for (std::size_t at = 0; at < proc_stat.size();) {
        std::size_t end = proc_stat.find('\n', at);
        if (end == std::string_view::npos)
            end = proc_stat.size();
        const std::string_view line = proc_stat.substr(at, end - at);
        if (line.starts_with(kKey)) {
            const auto seconds = parse_name_number(line.substr(kKey.size()));
            if (!seconds)
                return std::nullopt;
            return static_cast<std::int64_t>(*seconds);
        }
        at = end + 1;
    }
    return std::nullopt;
}

OwnerVerdict owner_verdict(const OwnerFacts& facts) {
    using enum OwnerVerdict;
    if (facts.lock == OwnerLock::HeldElsewhere)
        return Stays;
    const bool long_unwritten = facts.seconds_unwritten >= kSecondsUntilAForeignFileIsLeft;
    switch (facts.place) {
        case OwnerPlace::Here:
        case OwnerPlace::EarlierVersion:
            return facts.process_ended ? Ended : Stays;
        case OwnerPlace::OtherNamespace:
            // The same kernel keeps the lock for every namespace: a free one
            // means its maker is gone.
            return facts.lock == OwnerLock::Free || long_unwritten ? Ended : Stays;
        case OwnerPlace::OtherBoot:
            // Every process of that boot ended with it: a file last written
            // before this boot began is that boot's. One written since may be
            // a twin's (a system cloned with this machine's id): judged as
            // another machine's.
            if (facts.seconds_since_boot &&
                facts.seconds_unwritten >= *facts.seconds_since_boot + kBootTimeSlackSeconds)
                return Ended;
            [[fallthrough]];
        case OwnerPlace::OtherMachine:
            // A free lock or an old file proves nothing there: a stopped take
            // is not written while its program runs.
            return long_unwritten ? MayBeCopied : Stays;
    }
    return Stays;
}

bool owner_has_ended(const OwnerFacts& facts) {
    return owner_verdict(facts) == OwnerVerdict::Ended;
}

OwnerPlace place_of(const SampleFileOwner& owner) {
    if (!owner.place)
        return OwnerPlace::EarlierVersion;
    const std::optional<RunPlace>& here = this_run_owner().place;
    // Not knowing where this run is, nothing tells a stamp of this machine
    // from one of another: the careful side.
    if (!here)
        return OwnerPlace::OtherMachine;
    // The boot id is the kernel's: a stamp of this boot is of this machine,
    // whatever machine id it names (a container may have an id of its own).
    if (here->boot == owner.place->boot) {
        return here->pid_namespace == owner.place->pid_namespace ? OwnerPlace::Here
                                                                 : OwnerPlace::OtherNamespace;
    }
    // Another boot is of this machine only where both name the same machine.
    if (!here->machine.empty() && here->machine == owner.place->machine)
        return OwnerPlace::OtherBoot;
    return OwnerPlace::OtherMachine;
}

std::optional<int> open_if_owner_ended(int dir, const char* name, const SampleFileOwner& owner,
                                       bool* only_copy) {
    if (owner == this_run_owner())
        return std::nullopt;
    // Where this /proc can tell, a program still at work is never asked for
    // its lock: holding it even for a moment, while that program makes the
    // file, would make its own lock fail.
    const OwnerPlace place = place_of(owner);
    const bool looked_up = place == OwnerPlace::Here || place == OwnerPlace::EarlierVersion;
    if (looked_up && !process_has_ended(owner.process))
        return std::nullopt;
    // O_NONBLOCK: a fifo under a sample file's name must not hold up the start.
    int fd = ::openat(dir, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    short lock_type = F_WRLCK;
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY)) {
        // A file we may only read still takes a lock for reading, which the
        // maker's lock for writing excludes as well.
        fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        lock_type = F_RDLCK;
    }
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return std::nullopt;
    }
    OwnerFacts facts;
    facts.lock = try_owner_lock(fd, lock_type);
    facts.place = place;
    facts.process_ended = looked_up;
    note_times(facts, info.st_mtim.tv_sec);
    const OwnerVerdict verdict = owner_verdict(facts);
    if (verdict == OwnerVerdict::Ended ||
        (verdict == OwnerVerdict::MayBeCopied && only_copy != nullptr)) {
        if (only_copy != nullptr)
            *only_copy = verdict == OwnerVerdict::MayBeCopied;
        return fd;
    }
    ::close(fd);
    return std::nullopt;
}

bool unlocked_files_owner_has_ended(const SampleFileOwner& owner, std::int64_t modified) {
    if (owner == this_run_owner())
        return false;
    OwnerFacts facts;
    facts.lock = OwnerLock::Unsupported;
    facts.place = place_of(owner);
    if (facts.place == OwnerPlace::Here || facts.place == OwnerPlace::EarlierVersion)
        facts.process_ended = process_has_ended(owner.process);
    note_times(facts, modified);
    return owner_has_ended(facts);
}

OwnerLock take_owner_lock(int fd) {
    return try_owner_lock(fd, F_WRLCK);
}

bool claim_new_file(const std::string& path, int fd) {
    const auto names_it = [&] {
        struct stat named {};
        struct stat opened {};
        return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 &&
               named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
    };
    if (take_owner_lock(fd) != OwnerLock::HeldElsewhere && names_it())
        return true;
    if (names_it())
        ::unlink(path.c_str());
    return false;
}

}  // namespace quillet::core
