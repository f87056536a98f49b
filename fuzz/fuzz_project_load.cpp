// Project files from outside: the loader must refuse anything malformed with an
// error and never crash, hang or exhaust memory. The input is tried twice: as
// the bytes of a whole ".quillet" file and as a bare manifest.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "quillet/core/project_io.hpp"
#include "quillet/core/project_manifest_check.hpp"

namespace {

// The file each run writes its input to; removed when the fuzzer exits.
struct InputFile {
    InputFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fuzz-project-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        close(fd);
        path = pattern;
    }
    ~InputFile() { unlink(path.c_str()); }
    std::filesystem::path path;
};

const std::filesystem::path& input_path() {
    static const InputFile file;
    return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every run writes the input and the sample files it loads: keep them in
    // memory when the machine has a memory file system.
    if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm"))
        setenv("TMPDIR", "/dev/shm", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)quillet::core::check_project_manifest(bytes);

    const auto& path = input_path();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
    auto project = quillet::core::read_project_file(path);
    if (project) {
        // A project that loaded is whole: every clip has its audio.
        for (const auto& track : project->tracks) {
            for (const auto& clip : track.clips) {
                if (!clip.asset)
                    std::abort();
            }
        }
    }
    return 0;
}
