// The window tests' eyes: a screenshot of the whole X screen, and the changed
// pixels between two shots, at a small fraction of the CPU a Python or
// ImageMagick process takes. The tests poll the screen at every step of every
// wait, so on a small machine this cost decides how many of them fit beside the
// rest of the suite.
//
//   quillet_screen_tool shot FILE              the screen as an 8-bit RGB PNG
//   quillet_screen_tool diff A B X Y W H       "count cx cy" of the pixels of the
//                                              rectangle that differ by more than 8
//                                              in a channel, as menu_shot.py's diff
//
// The PNG rows carry no filter (filter type 0), which the measurement scripts
// read back without ImageMagick. diff reads only such files and exits with 2 on
// any other, so the caller can fall back to the slower tools. It inflates rows
// only down to the rectangle's last, so a fault further down goes unnoticed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

std::uint32_t get_u32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void put_chunk(std::vector<std::uint8_t>& out, const char* kind, const std::uint8_t* data,
               std::size_t size) {
    put_u32(out, static_cast<std::uint32_t>(size));
    const std::size_t body = out.size();
    out.insert(out.end(), kind, kind + 4);
    out.insert(out.end(), data, data + size);
    put_u32(out,
            static_cast<std::uint32_t>(crc32(0, out.data() + body, static_cast<uInt>(size + 4))));
}

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Every page a shot or a diff touches for the first time costs a fault, which
// on a virtual machine outweighs the work done in it. So no buffer here is
// sized for the whole picture: rows go through zlib one at a time, in and out.
constexpr std::size_t kDeflateChunk = 64 * 1024;

bool plain_pixels(const XImage& image) {
    return image.bits_per_pixel == 32 && image.byte_order == LSBFirst &&
           image.red_mask == 0xff0000 && image.green_mask == 0xff00 && image.blue_mask == 0xff;
}

// Row y of the image as a PNG row: the filter byte (0), then R, G, B per pixel.
void png_row(const XImage& image, int y, std::uint8_t* out) {
    const auto* in = reinterpret_cast<const std::uint8_t*>(image.data) +
                     static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
    *out++ = 0;
    // 32-bit pixels, least significant byte first: B, G, R, unused.
    for (int x = 0; x < image.width; ++x, in += 4) {
        *out++ = in[2];
        *out++ = in[1];
        *out++ = in[0];
    }
}

// Compresses the picture's rows as PNG rows, handing each piece of the zlib
// stream to put, which returns false to stop.
template <typename Put>
bool deflate_rows(const XImage& image, Put put) {
    z_stream stream{};
    // The fastest level: the screen's flat colours still pack well, and the
    // file is read back within the second.
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK) {
        return false;
    }
    const std::size_t stride = 1 + 3 * static_cast<std::size_t>(image.width);
    const auto row = std::make_unique_for_overwrite<std::uint8_t[]>(stride);
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kDeflateChunk);
    // Runs deflate until it has taken all its input (and, finishing, has
    // ended the stream), passing on each piece of output.
    const auto pump = [&](int flush) {
        int status = Z_OK;
        do {
            stream.next_out = chunk.get();
            stream.avail_out = static_cast<uInt>(kDeflateChunk);
            status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR) {
                return false;
            }
            const auto size = static_cast<std::size_t>(stream.next_out - chunk.get());
            if (size > 0 && !put(chunk.get(), size)) {
                return false;
            }
        } while (stream.avail_out == 0);
        return flush != Z_FINISH || status == Z_STREAM_END;
    };
    bool ok = true;
    for (int y = 0; ok && y < image.height; ++y) {
        png_row(image, y, row.get());
        stream.next_in = row.get();
        stream.avail_in = static_cast<uInt>(stride);
        ok = pump(Z_NO_FLUSH);
    }
    ok = ok && pump(Z_FINISH);
    deflateEnd(&stream);
    return ok;
}

bool write_png(const XImage& image, const std::filesystem::path& path) {
    std::vector<std::uint8_t> head(kSignature.begin(), kSignature.end());
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(image.width));
    put_u32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    put_chunk(head, "IHDR", header.data(), header.size());
    // One IDAT chunk, its size written over this placeholder once known.
    const std::size_t idat = head.size();
    put_u32(head, 0);
    head.insert(head.end(), {'I', 'D', 'A', 'T'});

    // A reader polling the file never sees half of it.
    std::filesystem::path part = path;
    part += ".part";
    bool ok = false;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        const auto write = [&out](const std::uint8_t* data, std::size_t size) {
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
            return static_cast<bool>(out);
        };
        // The rows go to the file as they are compressed, never whole in memory.
        std::uint32_t packed_size = 0;
        uLong crc = crc32(0, head.data() + idat + 4, 4);
        ok = write(head.data(), head.size()) &&
             deflate_rows(image, [&](const std::uint8_t* data, std::size_t size) {
                 packed_size += static_cast<std::uint32_t>(size);
                 crc = crc32(crc, data, static_cast<uInt>(size));
                 return write(data, size);
             });
        if (ok) {
            std::vector<std::uint8_t> tail;
            put_u32(tail, static_cast<std::uint32_t>(crc));
            put_chunk(tail, "IEND", nullptr, 0);
            std::vector<std::uint8_t> size_field;
            put_u32(size_field, packed_size);
            ok = write(tail.data(), tail.size()) && out.seekp(static_cast<std::streamoff>(idat)) &&
                 write(size_field.data(), size_field.size());
        }
        out.close();
        ok = ok && !out.fail();
    }
    std::error_code error;
    if (!ok) {
        std::filesystem::remove(part, error);
        return false;
    }
    std::filesystem::rename(part, path, error);
    return !error;
}

// Through a shared memory segment (MIT-SHM): the server copies the screen
// straight into it instead of writing megabytes down the socket, which costs
// the server more than the copy itself. Nothing when the segment cannot be
// had or its pixels are of another kind; else whether the PNG was written.
std::optional<bool> shot_shared(Display* display, int screen, const std::filesystem::path& path) {
    if (XShmQueryExtension(display) == False) {
        return std::nullopt;
    }
    XShmSegmentInfo segment{};
    XImage* image =
        XShmCreateImage(display, DefaultVisual(display, screen),
                        static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                        &segment, static_cast<unsigned>(DisplayWidth(display, screen)),
                        static_cast<unsigned>(DisplayHeight(display, screen)));
    if (image == nullptr) {
        return std::nullopt;
    }
    std::optional<bool> written;
    const std::size_t size = static_cast<std::size_t>(image->bytes_per_line) * image->height;
    segment.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (segment.shmid >= 0) {
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        // Removed now, so the segment goes with the last detach even if we die.
        shmctl(segment.shmid, IPC_RMID, nullptr);
        if (segment.shmaddr != reinterpret_cast<char*>(-1)) {
            segment.readOnly = False;
            if (XShmAttach(display, &segment) != False) {
                const bool grabbed = XShmGetImage(display, RootWindow(display, screen), image, 0, 0,
                                                  AllPlanes) != False &&
                                     plain_pixels(*image);
                XShmDetach(display, &segment);
                XSync(display, False);
                // The server is done with the segment; its pixels stay ours
                // until shmdt, so they are packed straight from it.
                if (grabbed) {
#ifdef MADV_POPULATE_READ
                    // The server has written every page; mapping them all in
                    // one call is far cheaper than a fault for each. Only
                    // advice: a kernel without it changes nothing.
                    madvise(segment.shmaddr, size, MADV_POPULATE_READ);
#endif
                    written = write_png(*image, path);
                }
            }
            shmdt(segment.shmaddr);
        }
    }
    image->data = nullptr;
    XDestroyImage(image);
    return written;
}

bool shot(const std::filesystem::path& path) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "screen_tool: cannot open the display\n");
        return false;
    }
    const int screen = DefaultScreen(display);
    std::optional<bool> written = shot_shared(display, screen, path);
    if (!written) {
        XImage* image =
            XGetImage(display, RootWindow(display, screen), 0, 0,
                      static_cast<unsigned>(DisplayWidth(display, screen)),
                      static_cast<unsigned>(DisplayHeight(display, screen)), AllPlanes, ZPixmap);
        if (image != nullptr) {
            if (plain_pixels(*image)) {
                written = write_png(*image, path);
            } else {
                std::fprintf(stderr, "screen_tool: %d-bit pixels in byte order %d\n",
                             image->bits_per_pixel, image->byte_order);
            }
            XDestroyImage(image);
        } else {
            std::fprintf(stderr, "screen_tool: XGetImage failed\n");
        }
    }
    XCloseDisplay(display);
    return written.value_or(false);
}

// A PNG such as write_png makes (8-bit RGB, not interlaced), its rows still
// compressed: they are inflated only as far as a diff needs them.
struct Png {
    int width = 0;
    int height = 0;
    std::unique_ptr<std::uint8_t[]> file;
    // The zlib stream of the rows, in pieces: the IDAT chunks' bodies in file.
    std::vector<std::pair<const std::uint8_t*, uInt>> idat;

    [[nodiscard]] std::size_t stride() const { return 1 + 3 * static_cast<std::size_t>(width); }
};

std::optional<Png> read_png(const std::filesystem::path& path) {
    Png png;
    std::size_t size = 0;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        const std::streamoff end = in ? static_cast<std::streamoff>(in.tellg()) : -1;
        if (end < static_cast<std::streamoff>(kSignature.size())) {
            return std::nullopt;
        }
        size = static_cast<std::size_t>(end);
        png.file = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(png.file.get()), end)) {
            return std::nullopt;
        }
    }
    const std::uint8_t* data = png.file.get();
    if (!std::equal(kSignature.begin(), kSignature.end(), data)) {
        return std::nullopt;
    }
    std::size_t at = kSignature.size();
    while (at + 12 <= size) {
        const std::uint32_t length = get_u32(data + at);
        const char* kind = reinterpret_cast<const char*>(data + at + 4);
        const std::uint8_t* body = data + at + 8;
        if (length > size - at - 12) {
            return std::nullopt;
        }
        if (std::memcmp(kind, "IHDR", 4) == 0) {
            if (length != 13 || body[8] != 8 || body[9] != 2 || body[12] != 0) {
                return std::nullopt;
            }
            png.width = static_cast<int>(get_u32(body));
            png.height = static_cast<int>(get_u32(body + 4));
        } else if (std::memcmp(kind, "IDAT", 4) == 0) {
            png.idat.emplace_back(body, static_cast<uInt>(length));
        }
        at += 12 + length;
    }
    if (png.width <= 0 || png.height <= 0 || png.width > 16384 || png.height > 16384) {
        return std::nullopt;
    }
    return png;
}

// A PNG's rows, inflated one at a time into a buffer of one row.
class PngRows {
  public:
    explicit PngRows(const Png& png)
        : png_(png), row_(std::make_unique_for_overwrite<std::uint8_t[]>(png.stride())) {
        ready_ = inflateInit(&stream_) == Z_OK;
    }
    ~PngRows() {
        if (ready_) {
            inflateEnd(&stream_);
        }
    }
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // The next row's pixels, R, G, B each, or nullptr when the stream is
    // damaged, ends too soon or runs on past the last row, or the row carries
    // a filter. Rows past those asked for are never inflated, so damage there
    // goes unseen.
    const std::uint8_t* next() {
        if (!ready_ || !inflate_into(row_.get(), png_.stride()) || row_[0] != 0) {
            return nullptr;
        }
        ++rows_read_;
        if (ended_ && rows_read_ < png_.height) {
            return nullptr;
        }
        if (rows_read_ == png_.height && !ended_) {
            // The last row: the stream must end here, checksum and all.
            std::uint8_t extra = 0;
            if (inflate_into(&extra, 1) || !ended_) {
                return nullptr;
            }
        }
        return row_.get() + 1;
    }

  private:
    // Fills out with the next size bytes of the stream; false when it cannot.
    bool inflate_into(std::uint8_t* out, std::size_t size) {
        stream_.next_out = out;
        stream_.avail_out = static_cast<uInt>(size);
        while (stream_.avail_out > 0) {
            if (ended_) {
                return false;
            }
            if (stream_.avail_in == 0) {
                if (piece_ == png_.idat.size()) {
                    return false;
                }
                stream_.next_in = const_cast<Bytef*>(png_.idat[piece_].first);
                stream_.avail_in = png_.idat[piece_].second;
                ++piece_;
                continue;
            }
            const int status = inflate(&stream_, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                ended_ = true;
            } else if (status != Z_OK) {
                return false;
            }
        }
        return true;
    }

    const Png& png_;
    std::unique_ptr<std::uint8_t[]> row_;
    z_stream stream_{};
    bool ready_ = false;
    bool ended_ = false;
    std::size_t piece_ = 0;
    int rows_read_ = 0;
};

// Inflates the two pictures side by side only down to the rectangle's last
// row: the rectangles the tests watch are mostly small and high on the screen.
int diff(const Png& a, const Png& b, int x, int y, int w, int h) {
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min({x + w, a.width, b.width});
    const int y1 = std::min({y + h, a.height, b.height});
    long count = 0;
    long sum_x = 0;
    long sum_y = 0;
    if (x0 < x1 && y0 < y1) {
        PngRows rows_a(a);
        PngRows rows_b(b);
        const std::size_t from = 3 * static_cast<std::size_t>(x0);
        const std::size_t span = 3 * static_cast<std::size_t>(x1 - x0);
        for (int cy = 0; cy < y1; ++cy) {
            const std::uint8_t* ra = rows_a.next();
            const std::uint8_t* rb = rows_b.next();
            if (ra == nullptr || rb == nullptr) {
                return 2;
            }
            // Most rows of a settled screen are the same in both.
            if (cy < y0 || std::memcmp(ra + from, rb + from, span) == 0) {
                continue;
            }
            for (int cx = x0; cx < x1; ++cx) {
                const std::uint8_t* pa = ra + 3 * cx;
                const std::uint8_t* pb = rb + 3 * cx;
                const int change = std::max(
                    {std::abs(pa[0] - pb[0]), std::abs(pa[1] - pb[1]), std::abs(pa[2] - pb[2])});
                if (change > 8) {
                    ++count;
                    sum_x += cx - x0;
                    sum_y += cy - y0;
                }
            }
        }
    }
    if (count == 0) {
        std::printf("0 -1 -1\n");
    } else {
        std::printf("%ld %ld %ld\n", count, x0 + sum_x / count, y0 + sum_y / count);
    }
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: quillet_screen_tool shot FILE\n"
                 "       quillet_screen_tool diff A B X Y W H\n");
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "shot") {
        return shot(args[1]) ? 0 : 1;
    }
    if (args.size() == 7 && args[0] == "diff") {
        const auto a = read_png(args[1]);
        const auto b = read_png(args[2]);
        if (!a || !b) {
            return 2;
        }
        std::array<int, 4> rect{};
        for (std::size_t i = 0; i < rect.size(); ++i) {
            rect[i] = std::atoi(args[3 + i].c_str());
        }
        return diff(*a, *b, rect[0], rect[1], rect[2], rect[3]);
    }
    return usage();
}
