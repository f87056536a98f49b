/*
 * Opens an import file and hands libavformat a demuxer for it, restricted to a fixed set of
 * container formats. `ImportFileSource::open` opens the file descriptor and wraps it in an
 * AVIOContext whose `read` and `seek` callbacks call POSIX directly. `open_import_container`
 * probes that I/O, rejects any format outside the allowed list, and opens the container with
 * custom I/O. The context cannot open any further file or protocol. The source must outlive the
 * returned context, because the context reads through the source's AVIOContext and
 * `AVFMT_FLAG_CUSTOM_IO` leaves freeing it to the source.
 */
#include "import/import_container.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string_view>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace quillet::core {

namespace {

// libavformat's default I/O buffer size.
constexpr int kIoBufferBytes = 32 * 1024;

// The demuxers of the containers an import accepts, by libavformat's names.
constexpr std::array<std::string_view, 8> kImportDemuxers = {"wav", "aiff", "caf", "mov",
                                                             "mp3", "flac", "ogg", "matroska"};
// The same names joined with commas, in the form libavformat's `format_whitelist` option takes.
constexpr const char* kImportDemuxerList = "wav,aiff,caf,mov,mp3,flac,ogg,matroska";

constexpr const char* kNoReader =
    "unsupported feature: core (probe): no suitable format reader found";

// Splits on commas and accepts a match on any piece; "mov,mp4,m4a" matches on "mov". A null name
// is rejected.
bool is_import_demuxer(const char* names) {
    // A demuxer's name may list several, "mov,mp4,m4a,3gp,3g2,mj2".
    std::string_view rest(names == nullptr ? "" : names);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view one = rest.substr(0, comma);
        for (std::string_view allowed : kImportDemuxers) {
            if (one == allowed)
                return true;
        }
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

// Set as `io_open`, this makes any attempt by a demuxer to open another resource fail with EPERM.
int refuse_io_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

std::string av_message(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

}  // namespace

// Adds a category prefix for invalid data, unsupported features and resource limits. Any other
// code gets only libav's message.
std::string import_error_text(int err) {
    if (err == AVERROR_INVALIDDATA)
        return "malformed stream: " + av_message(err);
    if (err == AVERROR_PATCHWELCOME || err == AVERROR(ENOSYS) || err == AVERROR_DECODER_NOT_FOUND ||
        err == AVERROR_DEMUXER_NOT_FOUND || err == AVERROR_OPTION_NOT_FOUND) {
        return "unsupported feature: " + av_message(err);
    }
    if (err == AVERROR(ENOMEM) || err == AVERROR(E2BIG))
        return "limit reached: " + av_message(err);
    return av_message(err);
}

CoreResult<std::unique_ptr<ImportFileSource>> ImportFileSource::open(
    const std::filesystem::path& path) {
    // Non-blocking, so that a named pipe can never stall the import: reading
    // it fails or ends instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return tl::unexpected(CoreError::io_errno(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // The error number is chosen before `close`, which may overwrite errno. If `fstat` fails,
        // `st` stays zeroed, so errno is used.
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return tl::unexpected(CoreError::io_errno(err));
    }
    std::unique_ptr<ImportFileSource> source(new ImportFileSource(fd));
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    // Returning here destroys `source`, whose destructor closes the descriptor.
    if (buffer == nullptr)
        return tl::unexpected(CoreError::io_errno(ENOMEM));
    source->avio_ =
        avio_alloc_context(buffer, kIoBufferBytes, 0, source.get(), &read, nullptr, &seek);
    if (source->avio_ == nullptr) {
        // The context was never created, so the buffer still belongs here and is freed.
        av_free(buffer);
        return tl::unexpected(CoreError::io_errno(ENOMEM));
    }
    if (!S_ISREG(st.st_mode))
        source->avio_->seekable = 0;
    return source;
}

ImportFileSource::~ImportFileSource() {
    if (avio_ != nullptr) {
        // The buffer is freed through the context's own pointer because libavformat may have
        // replaced the buffer it started with. `avio_context_free` does not free the buffer.
        av_freep(&avio_->buffer);
        avio_context_free(&avio_);
    }
    if (fd_ >= 0)
        ::close(fd_);
}

int ImportFileSource::read(void* opaque, unsigned char* buf, int size) {
    auto* self = static_cast<ImportFileSource*>(opaque);
    for (;;) {
        // On an empty non-blocking pipe this fails with EAGAIN, which is passed back as an error
        // instead of waiting.
        const ssize_t n = ::read(self->fd_, buf, static_cast<std::size_t>(size));
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0)
            return AVERROR_EOF;
        // Only EINTR retries the read; every other error is returned.
        if (errno != EINTR)
            return AVERROR(errno);
    }
}

std::int64_t ImportFileSource::seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<ImportFileSource*>(opaque);
    // AVSEEK_FORCE is cleared, so the request is handled like any other seek.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        if (::fstat(self->fd_, &st) != 0)
            return AVERROR(errno);
        // The size is known only for regular files; a pipe answers ENOSYS.
        return S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : AVERROR(ENOSYS);
    }
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return AVERROR(EINVAL);
    const off_t pos = ::lseek(self->fd_, offset, whence);
    return pos < 0 ? AVERROR(errno) : static_cast<std::int64_t>(pos);
}

void FormatContextDeleter::operator()(AVFormatContext* ctx) const {
    avformat_close_input(&ctx);
}

CoreResult<FormatContextPtr> open_import_container(ImportFileSource& source,
                                                   const std::string& extension_hint) {
    auto probe_failed = [](std::string text) {
        return tl::unexpected(CoreError::decode("probe failed: " + text));
    };
    // The probe matches the hint against each demuxer's file extensions; the
    // name itself is made up and never opened.
    const std::string url = extension_hint.empty() ? std::string() : "import." + extension_hint;
    const AVInputFormat* format = nullptr;
    const int probed = av_probe_input_buffer2(source.avio(), &format, url.c_str(), nullptr, 0, 0);
    // Invalid data and end of input are let through to the check below. When no format was found
    // they produce the generic reader message.
    if (probed < 0 && probed != AVERROR_INVALIDDATA && probed != AVERROR_EOF) {
        return probe_failed(import_error_text(probed));
    }
    if (format == nullptr || !is_import_demuxer(format->name))
        return probe_failed(kNoReader);

    AVFormatContext* ctx = avformat_alloc_context();
    if (ctx == nullptr)
        return probe_failed(import_error_text(AVERROR(ENOMEM)));
    ctx->pb = source.avio();
    ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The context reads only through the source's I/O, and `io_open` is replaced so that no
    // further resource can be opened.
    ctx->io_open = &refuse_io_open;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kImportDemuxerList, 0);
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    // WAV's reader cuts PCM into 4 KiB packets by default, and each packet
    // costs allocations in the reader and the decoder; large packets carry the
    // same samples at a fraction of that cost.
    if (std::string_view(format->name) == "wav")
        av_dict_set(&options, "max_size", "262144", 0);
    // On failure the context is freed (and set to null); our I/O stays ours.
    const int opened = avformat_open_input(&ctx, url.c_str(), format, &options);
    // `avformat_open_input` leaves any options it did not use in the dictionary, which must be
    // freed on success and on failure alike.
    av_dict_free(&options);
    if (opened < 0)
        return probe_failed(import_error_text(opened));
    return FormatContextPtr(ctx);
}

}  // namespace quillet::core
