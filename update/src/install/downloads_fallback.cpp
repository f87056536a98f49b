/*
 * Saves a downloaded package into the user's Downloads folder when it cannot be installed in
 * place. downloads_folder picks the folder, and package_file_name names the file by its xz magic.
 * save_to_downloads writes through a temporary file with write_all, renames it and syncs the
 * folder. It then rereads the file with sha256_of_file, compares the result with the expected
 * hash, and finally asks the desktop to open the folder.
 */
#include "install/downloads_fallback.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "install/processes.hpp"
#include "quillet/base/utf8.hpp"
#include "quillet/update/maker.hpp"

namespace quillet::update {
namespace {

namespace fs = std::filesystem;
using Unexpected = tl::unexpected<std::string>;

std::string failed(std::string_view what) {
    return fmt::format("Failed to write update package: {}", what);
}

// A short write advances the pointer and loops, and EINTR retries. A zero or negative result ends
// with false.
bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // A megabyte at a time: one huge write is many times slower.
        const ssize_t n = write(fd, p, std::min<std::size_t>(left, std::size_t{1} << 20));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The SHA-256 of the file as it now is on disk; empty when it cannot be read.
std::string sha256_of_file(const fs::path& path) {
    // O_NOFOLLOW makes a link placed where the saved file should be fail to open. Its hash then
    // comes back empty and cannot match.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string hex;
    if (ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1) {
        std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[1 << 20]);
        bool ok = true;
        for (;;) {
            const ssize_t n = read(fd, buffer.get(), 1 << 20);
            if (n < 0 && errno == EINTR)
                continue;
            // A read error still breaks out of the loop, but ok stays false, so no digest is
            // produced and the result is empty.
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            EVP_DigestUpdate(ctx, buffer.get(), static_cast<std::size_t>(n));
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1) {
            static constexpr char kHex[] = "0123456789abcdef";
            for (unsigned int i = 0; i < length; ++i) {
                hex += kHex[digest[i] >> 4];
                hex += kHex[digest[i] & 15];
            }
        }
    }
    EVP_MD_CTX_free(ctx);
    close(fd);
    return hex;
}

}  // namespace

std::optional<fs::path> downloads_folder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0' || !base::is_valid_utf8(home))
        return std::nullopt;
    const fs::path home_path(home);
    if (auto out = run_and_read({"xdg-user-dir", "DOWNLOAD"})) {
        const std::string_view named = base::trim_unicode_white_space(*out);
        // Only an absolute, valid UTF-8 answer from xdg-user-dir is used. A relative or empty
        // answer falls back to HOME/Downloads.
        if (!named.empty() && named.front() == '/' && base::is_valid_utf8(named)) {
            const fs::path folder(named);
            // The tool names the home folder itself when no Downloads folder is set.
            std::error_code ec;
            // If fs::equivalent fails, it sets ec and returns false, so the named folder is still
            // used.
            if (folder.lexically_normal() != home_path.lexically_normal() &&
                !fs::equivalent(folder, home_path, ec)) {
                return folder;
            }
        }
    }
    return home_path / "Downloads";
}

std::string package_file_name(std::string_view version, std::span<const std::uint8_t> package) {
    static constexpr std::uint8_t kXzMagic[] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
    // The six-byte xz stream header decides the extension. Any other content, including a package
    // shorter than six bytes, is named .tar.
    const bool xz = package.size() >= sizeof kXzMagic &&
                    std::memcmp(package.data(), kXzMagic, sizeof kXzMagic) == 0;
    return fmt::format("Quillet-{}-{}{}", version, kPlatformKey, xz ? ".tar.xz" : ".tar");
}

tl::expected<fs::path, std::string> save_to_downloads(std::span<const std::uint8_t> package,
                                                      std::string_view version,
                                                      std::string_view sha256) {
    const auto folder = downloads_folder();
    if (!folder)
        return Unexpected(failed("no Downloads folder (HOME is not set)"));
    std::error_code ec;
    // Errors from create_directories are ignored. The stat below follows links and decides whether
    // a usable folder exists.
    fs::create_directories(*folder, ec);
    struct stat st {};
    if (stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Unexpected(failed(fmt::format("{} is not a folder", folder->string())));

    std::string temporary = (*folder / ".Quillet-download-XXXXXX").string();
    // The temporary file lives in the same folder, so the later rename stays on one file system.
    // The final name therefore appears complete or not at all.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return Unexpected(failed(std::strerror(errno)));
    const bool written = write_all(fd, package) && fsync(fd) == 0;
    // errno is saved before close, which may overwrite it, so a failed write or fsync reports its
    // own cause.
    const int write_errno = errno;
    close(fd);
    const fs::path target = *folder / package_file_name(version, package);
    // rename replaces any earlier file of the same name. On any failure the temporary file is
    // unlinked.
    if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = written ? errno : write_errno;
        unlink(temporary.c_str());
        return Unexpected(failed(std::strerror(error)));
    }
    // The folder's entry is on disk too.
    if (const int dir = open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
    // Only what was verified may be called verified.
    if (sha256_of_file(target) != sha256)
        return Unexpected(
            failed(fmt::format("{} does not hold the verified bytes", target.string())));
    // Opening the folder is a convenience; without the tool the path is shown.
    start_and_reap({"xdg-open", folder->string()});
    return target;
}

}  // namespace quillet::update
