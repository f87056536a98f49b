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
#include <vector>

#include "assets/file_range_copy.hpp"
#include "assets/sample_file_name.hpp"
#include "export/wav_file_encoder.hpp"
#include "process_stamp.hpp"
#include "quillet/core/takes_folder.hpp"
#include "quillet/core/temp_file.hpp"
#include "replacement_file.hpp"

namespace quillet::core {
namespace {

namespace fs = std::filesystem;

// Renames `from` to `to` inside `dir`, failing with EEXIST rather than replacing
// a file at `to`. Where the file system cannot refuse in one step, a hard link
// does the same.
int rename_no_replace(int dir, const char* from, const char* to) {
    if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (::linkat(dir, from, dir, to, 0) != 0)
        return -1;
    ::unlinkat(dir, from, 0);
    return 0;
}

class FdCloser {
  public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() {
        if (fd_ >= 0)
            ::close(fd_);
    }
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

enum class Outcome { Recovered, Empty, TakenElsewhere };

// Writes the claimed take `claimed` (in the folder open in `take_dir`) as a WAV
// file into `recovered`, then removes the take. `wav_name` receives the WAV
// file's name.
CoreResult<Outcome> save_claimed_take(int take_dir, const std::string& claimed, TakeFormat format,
                                      const fs::path& recovered, std::string* wav_name = nullptr) {
    FdCloser in(::openat(take_dir, claimed.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return tl::unexpected(CoreError::io_errno(errno));
    struct stat info {};
    if (::fstat(in.get(), &info) != 0)
        return tl::unexpected(CoreError::io_errno(errno));
    const std::uint64_t frame_bytes = std::uint64_t{format.channels} * 4;
    // A frame cut short by the end of the run is not part of the take.
    const std::uint64_t frames = static_cast<std::uint64_t>(info.st_size) / frame_bytes;
    if (frames == 0) {
        ::unlinkat(take_dir, claimed.c_str(), 0);
        return Outcome::Empty;
    }

    FdCloser folder(::open(recovered.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return tl::unexpected(CoreError::io_errno(errno));
    // Written under a hidden name first: a WAV file under its own name is
    // always complete.
    const std::string partial = fmt::format(".{}.wav.tmp", claimed);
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
    if (auto r =
            copy_file_range_parallel(in.get(), 0, out.get(), header.size(), frames * frame_bytes);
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
    // Only now, with the WAV file on disk under its name, does the take go.
    ::unlinkat(take_dir, claimed.c_str(), 0);
    return Outcome::Recovered;
}

CoreResult<Outcome> recover_take(int take_dir, const std::string& name, TakeFormat format,
                                 const fs::path& recovered) {
    const auto claimed = sample_file_name_owned_by(name, this_process_stamp());
    if (!claimed)
        return tl::unexpected(CoreError::io_text("not a take's name"));
    if (rename_no_replace(take_dir, name.c_str(), claimed->c_str()) != 0) {
        // Another program starting at the same time claimed it first.
        if (errno == ENOENT)
            return Outcome::TakenElsewhere;
        return tl::unexpected(CoreError::io_errno(errno));
    }
    return save_claimed_take(take_dir, *claimed, format, recovered);
}

struct FoundTake {
    std::string name;
    TakeFormat format;
};

using DirHandle = std::unique_ptr<DIR, int (*)(DIR*)>;

// The takes in the folder open in `dir` whose owner `pick` accepts.
// Listed first, acted on afterwards: a folder changed while it is read may list
// an entry twice or not at all.
template <typename Pick>
std::vector<FoundTake> list_takes(DIR* dir, Pick pick) {
    std::vector<FoundTake> takes;
    while (const dirent* entry = ::readdir(dir)) {
        const auto name = parse_sample_file_name(entry->d_name);
        if (name && name->take && pick(name->owner))
            takes.push_back({entry->d_name, *name->take});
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
        if (take && take->take && !(take->owner == this_process_stamp()) &&
            process_has_ended(take->owner))
            ::unlink(entry.path().c_str());
    }
}

// In each folder takes are looked for in, hands `save` (the folder open as a
// descriptor, and the take) every take whose owner `pick` accepts, once
// "Recovered" is there for them, and counts what it did.
template <typename Pick, typename Save>
void save_found_takes(const std::optional<fs::path>& data_dir, Pick pick, Save save,
                      TakeRecovery& out) {
    for (const fs::path& folder : take_folders(data_dir)) {
        DirHandle dir(::opendir(folder.c_str()), ::closedir);
        if (!dir)
            continue;
        const std::vector<FoundTake> takes = list_takes(dir.get(), pick);
        if (takes.empty())
            continue;
        if (!prepare_recovered_folder(data_dir, takes.size(), folder, out)) {
            for (const FoundTake& take : takes)
                out.failed_takes.push_back(folder / take.name);
            continue;
        }
        for (const FoundTake& take : takes) {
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
    const ProcessStamp self = this_process_stamp();
    save_found_takes(
        data_dir,
        [&](const ProcessStamp& owner) { return !(owner == self) && process_has_ended(owner); },
        [&](int take_dir, const FoundTake& take) {
            return recover_take(take_dir, take.name, take.format, out.folder);
        },
        out);
    return out;
}

TakeRecovery save_this_runs_takes(const std::optional<fs::path>& data_dir) {
    TakeRecovery out;
    const ProcessStamp self = this_process_stamp();
    save_found_takes(
        data_dir, [&](const ProcessStamp& owner) { return owner == self; },
        [&](int take_dir, const FoundTake& take) {
            // Already this run's: no claim is needed, and should the end be cut
            // short, the take stays under its name for the next start. Only
            // called once "Recovered" was made, so there is a data folder.
            const fs::path notes = *data_dir / kTakesToReportFolder;
            std::error_code ec;
            fs::create_directories(notes, ec);
            std::string wav_name;
            auto r = save_claimed_take(take_dir, take.name, take.format, out.folder, &wav_name);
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
