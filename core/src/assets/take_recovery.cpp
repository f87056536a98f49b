#include "quillet/core/take_recovery.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/file_range_copy.hpp"
#include "assets/rename_no_replace.hpp"
#include "assets/sample_file_name.hpp"
#include "assets/sample_file_owner.hpp"
#include "export/wav_file_encoder.hpp"
#include "quillet/core/takes_folder.hpp"
#include "quillet/core/temp_file.hpp"
#include "replacement_file.hpp"

namespace quillet::core {
namespace {

namespace fs = std::filesystem;

class FdCloser {
  public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FdCloser(FdCloser&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FdCloser& operator=(FdCloser&&) = delete;
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    int get() const { return fd_; }
    // Closes now and tells whether the close reported a late write error.
    bool close_checked() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// "Mic Recording 2024-05-01 14.03.27", from when the take was last written.
std::string wav_stem(const struct stat& info) {
    std::tm local{};
    const std::time_t when = info.st_mtim.tv_sec;
    char text[32] = "";
    if (::localtime_r(&when, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &local);
    return fmt::format("Mic Recording {}", text);
}

// Left: another's to save (its owner may still run, another start claimed it,
// it is not the user's own file).
enum class Outcome { Recovered, Empty, Left };

// Writes the take open as `in` as a WAV file into `recovered`, under a hidden
// name made of `own_name` (the take's name owned by this run) until it is
// complete on disk. `wav_name` receives the WAV file's name. Recovered, or
// Empty for a take without a whole frame.
CoreResult<Outcome> write_take_as_wav(const std::string& own_name, int in, TakeFormat format,
                                      const fs::path& recovered, std::string* wav_name) {
    struct stat info {};
    if (::fstat(in, &info) != 0)
        return tl::unexpected(CoreError::io_errno(errno));
    const std::uint64_t frame_bytes = std::uint64_t{format.channels} * 4;
    // A frame cut short by the end of the run is not part of the take.
    const std::uint64_t frames = static_cast<std::uint64_t>(info.st_size) / frame_bytes;
    if (frames == 0)
        return Outcome::Empty;

    FdCloser folder(::open(recovered.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return tl::unexpected(CoreError::io_errno(errno));
    // Written under a hidden name first: a WAV file under its own name is
    // always complete.
    const std::string partial = fmt::format(".{}.wav.tmp", own_name);
    FdCloser out(
        ::openat(folder.get(), partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (out.get() < 0)
        return tl::unexpected(CoreError::io_errno(errno));
    auto fail = [&](CoreError error) -> CoreResult<Outcome> {
        ::unlinkat(folder.get(), partial.c_str(), 0);
        return tl::unexpected(std::move(error));
    };
    const auto header = float_wav_header(format.sample_rate, format.channels, frames);
    if (::pwrite(out.get(), header.data(), header.size(), 0) !=
        static_cast<ssize_t>(header.size())) {
        return fail(CoreError::io_errno(errno != 0 ? errno : EIO));
    }
    if (auto r = copy_file_range_parallel(in, 0, out.get(), header.size(), frames * frame_bytes);
        !r) {
        return fail(r.error());
    }
    if (::fsync(out.get()) != 0)
        return fail(CoreError::io_errno(errno));
    if (!out.close_checked())
        return fail(CoreError::io_errno(errno));

    const std::string stem = wav_stem(info);
    for (int n = 1;; ++n) {
        const std::string name =
            n == 1 ? fmt::format("{}.wav", stem) : fmt::format("{} ({}).wav", stem, n);
        if (rename_no_replace(folder.get(), partial.c_str(), name.c_str()) == 0) {
            if (wav_name != nullptr)
                *wav_name = name;
            break;
        }
        if (errno != EEXIST || n == 10000)
            return fail(CoreError::io_errno(errno));
    }
    if (auto r = sync_folder(recovered); !r)
        return tl::unexpected(r.error());
    return Outcome::Recovered;
}

// Writes the claimed take `claimed` (in the folder open in `take_dir`, open as
// `in`) as a WAV file into `recovered`, then removes the take. `wav_name`
// receives the WAV file's name.
CoreResult<Outcome> save_claimed_take(int take_dir, const std::string& claimed, int in,
                                      TakeFormat format, const fs::path& recovered,
                                      std::string* wav_name = nullptr) {
    auto r = write_take_as_wav(claimed, in, format, recovered, wav_name);
    // Only now, with the WAV file on disk under its name, does the take go.
    if (r)
        ::unlinkat(take_dir, claimed.c_str(), 0);
    return r;
}

// The note that the take `name` of another machine was copied.
fs::path copy_note(const fs::path& data_dir, std::string_view name) {
    return data_dir / kCopiedTakesFolder / name;
}

// Copies the take `name` of a program on another machine, open as `in`, into
// `recovered`, and notes so in `data_dir`, so that no later start copies it
// again. The take stays where it is, under its name, for its own machine to
// recover: its program may still run there and read it.
CoreResult<Outcome> copy_take_once(const std::string& name, int in, TakeFormat format,
                                   const fs::path& recovered, const fs::path& data_dir) {
    const auto own_name = sample_file_name_owned_by(name, this_run_owner());
    if (!own_name)
        return tl::unexpected(CoreError::io_text("not a take's name"));
    // The notes' folder first: a copy that could not be noted would be made
    // again at every start.
    const fs::path note = copy_note(data_dir, name);
    std::error_code ec;
    fs::create_directories(note.parent_path(), ec);
    if (ec)
        return tl::unexpected(CoreError::io(ec));
    // Noted only once the copy is on disk: a run that ends while copying
    // leaves the take to the next start. Two programs starting at once copy
    // it once where the take's lock, held meanwhile, reaches across machines.
    auto r = write_take_as_wav(*own_name, in, format, recovered, nullptr);
    if (!r || *r != Outcome::Recovered)
        return r;
    // A note that cannot be made, or is lost to a power cut, costs one more
    // copy at a later start, never the take.
    const int made = ::open(note.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (made >= 0) {
        ::close(made);
        (void)sync_folder(note.parent_path());
    }
    return r;
}

// Forgets the copies of takes that are no longer in `folders` (their machine
// recovered them, or a save made them saved work), so that the notes do not
// pile up.
void forget_copies_of_gone_takes(const fs::path& data_dir, const std::vector<fs::path>& folders) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data_dir / kCopiedTakesFolder, ec)) {
        const fs::path name = entry.path().filename();
        bool gone = true;
        for (const fs::path& folder : folders) {
            struct stat info {};
            if (::lstat((folder / name).c_str(), &info) == 0 || errno != ENOENT)
                gone = false;
        }
        if (gone)
            ::unlink(entry.path().c_str());
    }
}

// Claims the take `name` of another run, open as `in`, and saves it.
CoreResult<Outcome> recover_take(int take_dir, const std::string& name, int in, TakeFormat format,
                                 const fs::path& recovered) {
    const auto claimed = sample_file_name_owned_by(name, this_run_owner());
    if (!claimed)
        return tl::unexpected(CoreError::io_text("not a take's name"));
    if (rename_no_replace(take_dir, name.c_str(), claimed->c_str()) != 0) {
        // Another program starting at the same time claimed it first.
        if (errno == ENOENT)
            return Outcome::Left;
        return tl::unexpected(CoreError::io_errno(errno));
    }
    return save_claimed_take(take_dir, *claimed, in, format, recovered);
}

// A take a pick opened: one to save, or one of another machine to copy.
struct OpenedTake {
    int fd = -1;
    bool only_copy = false;
};

// A take to save, open.
struct FoundTake {
    std::string name;
    TakeFormat format;
    FdCloser file;
    bool only_copy = false;
};

using DirHandle = std::unique_ptr<DIR, int (*)(DIR*)>;

// The takes in the folder open in `dir` that `pick` opens (given the folder's
// descriptor, the take's name and its owner; an OpenedTake, or none for a take
// to leave alone).
// Listed first, acted on afterwards: a folder changed while it is read may list
// an entry twice or not at all.
template <typename Pick>
std::vector<FoundTake> list_takes(DIR* dir, Pick pick) {
    std::vector<std::pair<std::string, SampleFileName>> named;
    while (const dirent* entry = ::readdir(dir)) {
        auto name = parse_sample_file_name(entry->d_name);
        if (name && name->take)
            named.emplace_back(entry->d_name, std::move(*name));
    }
    std::vector<FoundTake> takes;
    for (auto& [name, parsed] : named) {
        if (const std::optional<OpenedTake> opened = pick(::dirfd(dir), name.c_str(), parsed.owner))
            takes.push_back(
                {std::move(name), *parsed.take, FdCloser(opened->fd), opened->only_copy});
    }
    return takes;
}

// The folders takes are looked for in: the takes folder, then the temporary
// folder, each once (TMPDIR might name the takes folder).
std::vector<fs::path> take_folders(const std::optional<fs::path>& data_dir) {
    std::vector<fs::path> folders;
    if (data_dir)
        folders.push_back(*data_dir / kTakesFolder);
    const fs::path temp = temporary_folder();
    std::error_code ec;
    if (folders.empty() || !fs::equivalent(folders.front(), temp, ec))
        folders.push_back(temp);
    return folders;
}

void note_failure(CoreError error, const fs::path& left_in, TakeRecovery& out) {
    if (out.error)
        return;
    out.error = std::move(error);
    out.failed_folder = left_in;
}

// Makes `data_dir`/Recovered for `takes` found in `left_in`; on failure every
// one of them counts as failed.
bool prepare_recovered_folder(const std::optional<fs::path>& data_dir, std::size_t takes,
                              const fs::path& left_in, TakeRecovery& out) {
    auto give_up = [&](CoreError error) {
        out.failed += takes;
        note_failure(std::move(error), left_in, out);
        return false;
    };
    if (!data_dir)
        return give_up(CoreError::io_text("no data folder: neither XDG_DATA_HOME nor HOME is set"));
    out.folder = *data_dir / kRecoveredFolder;
    std::error_code ec;
    fs::create_directories(out.folder, ec);
    if (ec)
        return give_up(CoreError::io(ec));
    return true;
}

void count_outcome(CoreResult<Outcome> r, const fs::path& left_in, TakeRecovery& out) {
    if (!r) {
        ++out.failed;
        note_failure(std::move(r.error()), left_in, out);
    } else if (*r == Outcome::Recovered) {
        ++out.recovered;
    }
}

// Takes that runs asked to end saved themselves, noted for this start's report;
// each note is taken away, so that one start reports it.
std::size_t take_notes_of_saved_takes(const fs::path& data_dir) {
    const fs::path notes = data_dir / kTakesToReportFolder;
    std::error_code ec;
    std::size_t taken = 0;
    for (const auto& entry : fs::directory_iterator(notes, ec)) {
        if (::unlink(entry.path().c_str()) == 0)
            ++taken;
    }
    return taken;
}

// Removes the WAV files that runs which ended while saving a take left half
// written under their hidden names (".<take>.wav.tmp"): their takes stayed
// where they were and are saved again.
void remove_partial_wavs_of_ended_runs(const fs::path& recovered) {
    constexpr std::string_view kPartialSuffix = ".wav.tmp";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(recovered, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= 1 + kPartialSuffix.size() || name[0] != '.' ||
            !name.ends_with(kPartialSuffix))
            continue;
        const auto take = parse_sample_file_name(
            std::string_view(name).substr(1, name.size() - 1 - kPartialSuffix.size()));
        struct stat info {};
        if (take && take->take && ::lstat(entry.path().c_str(), &info) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            unlocked_files_owner_has_ended(take->owner, info.st_mtim.tv_sec)) {
            ::unlink(entry.path().c_str());
        }
    }
}

// In each folder takes are looked for in, hands `save` (the folder open as a
// descriptor, and the take) every take `pick` opens, once "Recovered" is there
// for them, and counts what it did.
template <typename Pick, typename Save>
void save_found_takes(const std::optional<fs::path>& data_dir, Pick pick, Save save,
                      TakeRecovery& out) {
    for (const fs::path& folder : take_folders(data_dir)) {
        DirHandle dir(::opendir(folder.c_str()), ::closedir);
        if (!dir)
            continue;
        std::vector<FoundTake> takes = list_takes(dir.get(), pick);
        if (takes.empty())
            continue;
        if (!prepare_recovered_folder(data_dir, takes.size(), folder, out)) {
            for (const FoundTake& take : takes)
                out.failed_takes.push_back(folder / take.name);
            continue;
        }
        for (FoundTake& take : takes) {
            CoreResult<Outcome> r = save(::dirfd(dir.get()), take);
            if (!r)
                out.failed_takes.push_back(folder / take.name);
            count_outcome(std::move(r), folder, out);
        }
    }
}

}  // namespace

TakeRecovery recover_ended_programs_takes(const std::optional<fs::path>& data_dir) {
    TakeRecovery out;
    if (data_dir) {
        out.recovered = take_notes_of_saved_takes(*data_dir);
        if (out.recovered > 0)
            out.folder = *data_dir / kRecoveredFolder;
        remove_partial_wavs_of_ended_runs(*data_dir / kRecoveredFolder);
    }
    // A take whose owner may still run, or that is not the user's own, is
    // left without a word; the handle of one to save holds its lock until the
    // take is saved, so that no other start takes it meanwhile. A take of
    // another machine is only copied, once.
    save_found_takes(
        data_dir,
        [&](int dir, const char* name, const SampleFileOwner& owner) -> std::optional<OpenedTake> {
            bool only_copy = false;
            const std::optional<int> fd = open_if_owner_ended(dir, name, owner, &only_copy);
            if (!fd)
                return std::nullopt;
            if (only_copy && (!data_dir || fs::exists(copy_note(*data_dir, name)))) {
                ::close(*fd);
                return std::nullopt;
            }
            return OpenedTake{*fd, only_copy};
        },
        [&](int take_dir, FoundTake& take) {
            // Only called once "Recovered" was made, so there is a data folder.
            if (take.only_copy)
                return copy_take_once(take.name, take.file.get(), take.format, out.folder,
                                      *data_dir);
            return recover_take(take_dir, take.name, take.file.get(), take.format, out.folder);
        },
        out);
    if (data_dir)
        forget_copies_of_gone_takes(*data_dir, take_folders(data_dir));
    return out;
}

TakeRecovery save_this_runs_takes(const std::optional<fs::path>& data_dir) {
    TakeRecovery out;
    const SampleFileOwner self = this_run_owner();
    save_found_takes(
        data_dir,
        [&](int dir, const char* name, const SampleFileOwner& owner) -> std::optional<OpenedTake> {
            if (!(owner == self))
                return std::nullopt;
            const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC);
            return fd < 0 ? std::nullopt : std::optional<OpenedTake>(OpenedTake{fd});
        },
        [&](int take_dir, FoundTake& take) {
            // Already this run's: no claim is needed, and should the end be cut
            // short, the take stays under its name for the next start. Only
            // called once "Recovered" was made, so there is a data folder.
            const fs::path notes = *data_dir / kTakesToReportFolder;
            std::error_code ec;
            fs::create_directories(notes, ec);
            std::string wav_name;
            auto r = save_claimed_take(take_dir, take.name, take.file.get(), take.format,
                                       out.folder, &wav_name);
            if (r && *r == Outcome::Recovered) {
                const int note = ::open((notes / wav_name).c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (note >= 0)
                    ::close(note);
            }
            return r;
        },
        out);
    return out;
}

}  // namespace quillet::core
