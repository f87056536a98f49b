// Audio import of arbitrary bytes: whatever the file holds, the import returns
// an asset or a CoreError, without crashing, hanging or reading other files.
// The first byte picks the file's extension (the probe's hint) and the
// project rate, the rest is the file.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "quillet/base/log.hpp"
#include "quillet/core/audio_import.hpp"

namespace {

std::filesystem::path g_dir;

void remove_scratch_folder() {
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quillet::base::install_logger("off");
    char pattern[] = "/tmp/quillet-fuzz-import-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        abort();
    g_dir = pattern;
    // libFuzzer ends a finished run with exit(): the folder goes with it.
    atexit(remove_scratch_folder);
    // Sample files go to the same private folder.
    setenv("TMPDIR", pattern, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kNames[] = {"in.wav", "in.mp3", "in.flac", "in.ogg", "in.m4a",
                                         "in.mkv", "in.caf", "in.aiff", "in"};
    static const std::uint32_t kRates[] = {8000, 44100, 48000};
    if (size == 0)
        return 0;
    const std::filesystem::path path = g_dir / kNames[data[0] % std::size(kNames)];
    const std::uint32_t rate = kRates[(data[0] / std::size(kNames)) % std::size(kRates)];
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    (void)quillet::core::decode_audio_file(path, rate);
    std::filesystem::remove(path);
    return 0;
}
