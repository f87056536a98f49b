// A program for the tests that kill one: it records a take, or saves a project,
// the way the program does, writing its progress to a file, until it is
// killed (or, for a save, until the save ends).
//   quillet_killed_child record <progress file>
//       records from the sound server's default input (PULSE_SERVER) at
//       48 kHz; the progress file holds the frames written so far and, after
//       a space, how many of them the last sync found on the disk.
//   quillet_killed_child save <target> <megabytes> <progress file> [<gate> <holds>]
//       saves a project of one clip over that much audio to <target> through
//       the program's save job; the progress file says "saving", then "saved"
//       (or "failed: " and the save's error). With a gate (a FIFO), each
//       SIGUSR1 (which a tracer raises as an fsync of the save returns) holds
//       the save as a slow disk would: a line "held" is added to <holds>, and
//       the save waits for a byte from the gate, 'n' to let this sync go, 'a'
//       to let it and every later one go.
//   quillet_killed_child save-take <target> <progress file>
//       records a take of a second (48 kHz stereo, a steady level) into the
//       takes folder of the user's files as the recorder does, saves a project
//       holding it to <target> through the program's save job, says "saved"
//       (or "failed") in the progress file and waits to be killed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "quillet/base/channel.hpp"
#include "quillet/core/project.hpp"
#include "quillet/core/recording_sink.hpp"
#include "quillet/core/temp_file.hpp"
#include "quillet/engine/audio_system.hpp"
#include "quillet/engine/pulse_audio_host.hpp"
#include "quillet/engine/recorder.hpp"
#include "quillet/ui/jobs/background_jobs.hpp"

namespace {

using namespace quillet;
namespace fs = std::filesystem;

// Replaced whole, so the reader never sees half a line.
void report(const fs::path& progress, const std::string& text) {
    const fs::path partial = progress.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << text << '\n';
    }
    fs::rename(partial, progress);
}

int record(const fs::path& progress) {
    engine::AudioSystem audio;
    audio.host = engine::make_pulse_audio_host();
    if (auto started = engine::begin_recording(audio, 1, 0, 48000); !started) {
        std::fprintf(stderr, "recording did not start: %s\n", started.error().display().c_str());
        return 2;
    }
    const engine::RecorderShared& shared = *audio.recording->shared;
    for (;;) {
        // On the disk first: the pair then never claims more on the disk than
        // was written.
        const std::uint64_t on_disk = shared.frames_on_disk.load();
        report(progress,
               std::to_string(shared.frames_written.load()) + " " + std::to_string(on_disk));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The gate of a held save: only what a signal handler may touch.
int gate_fd = -1;
int holds_fd = -1;
volatile std::sig_atomic_t gate_open = 0;

extern "C" void hold_sync(int) {
    if (gate_open)
        return;
    const int saved_errno = errno;
    static constexpr char kHeld[] = "held\n";
    [[maybe_unused]] const ssize_t noted = ::write(holds_fd, kHeld, sizeof kHeld - 1);
    char byte = 0;
    while (::read(gate_fd, &byte, 1) < 0 && errno == EINTR) {
    }
    if (byte == 'a')
        gate_open = 1;
    errno = saved_errno;
}

// Opened before the save starts: the gate read and written here, so that
// neither this open nor the test's write waits for the other side.
bool install_gate(const fs::path& gate, const fs::path& holds) {
    gate_fd = ::open(gate.c_str(), O_RDWR | O_CLOEXEC);
    holds_fd = ::open(holds.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (gate_fd < 0 || holds_fd < 0)
        return false;
    struct sigaction action {};
    action.sa_handler = hold_sync;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGUSR1, &action, nullptr) == 0;
}

int save(const fs::path& target, std::uint64_t megabytes, const fs::path& progress) {
    const std::uint64_t frames = megabytes * 1024 * 1024 / 8;
    auto writer = core::SampleFileWriter::create();
    if (!writer)
        return 2;
    std::vector<float> block(65536);
    for (std::uint64_t done = 0; done < 2 * frames; done += block.size()) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<float>((done + i) % 997) / 997.0f - 0.5f;
        block.resize(std::min<std::uint64_t>(block.size(), 2 * frames - done));
        if (!writer->write(block))
            return 2;
    }
    auto file = std::move(*writer).finish();
    if (!file)
        return 2;
    auto asset =
        core::Asset::from_temp_file("Long", std::nullopt, 48000, 2, frames, std::move(*file));
    if (!asset)
        return 2;
    core::Project project;
    project.add_track_with_asset(*asset, 0);

    auto [sender, receiver] = base::make_channel<ui::BackgroundMessage>();
    const ui::JobReply reply{sender, gui::RepaintHandle{}};
    report(progress, "saving");
    ui::save_project_job(reply, std::move(project), target, 0);
    const auto answer = receiver.try_receive();
    const auto* done =
        answer ? std::get_if<ui::BackgroundMessage::SaveDone>(&answer->kind) : nullptr;
    if (done == nullptr || !done->outcome) {
        report(progress, "failed: " + (done ? done->outcome.error() : std::string("no answer")));
        return 1;
    }
    report(progress, "saved");
    return 0;
}

int save_take(const fs::path& target, const fs::path& progress) {
    auto sink = core::RecordingSink::create("Mic Recording", 48000, 2);
    if (!sink)
        return 2;
    const std::vector<float> second(2 * 48000, 0.25f);
    if (!sink->append(second))
        return 2;
    auto finished = std::move(*sink).finish();
    if (!finished.asset)
        return 2;
    core::Project project;
    project.add_track_with_asset(*finished.asset, 0);

    auto [sender, receiver] = base::make_channel<ui::BackgroundMessage>();
    const ui::JobReply reply{sender, gui::RepaintHandle{}};
    ui::save_project_job(reply, std::move(project), target, 0);
    report(progress, fs::exists(target) ? "saved" : "failed");
    for (;;)
        ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "record")
        return record(args[1]);
    if ((args.size() == 4 || args.size() == 6) && args[0] == "save") {
        if (args.size() == 6 && !install_gate(args[4], args[5])) {
            std::perror("the save's gate");
            return 2;
        }
        return save(args[1], std::strtoull(args[2].c_str(), nullptr, 10), args[3]);
    }
    if (args.size() == 3 && args[0] == "save-take")
        return save_take(args[1], args[2]);
    std::fprintf(stderr,
                 "usage: quillet_killed_child record <progress> | save <target> <MB> "
                 "<progress> [<gate> <holds>] | save-take <target> <progress>\n");
    return 64;
}
