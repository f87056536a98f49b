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
// any other, so the caller can fall back to the slower tools.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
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
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int width = 0;
    int height = 0;
    // Rows of 1 + 3 * width bytes: the filter byte (0), then R, G, B per pixel.
    std::vector<std::uint8_t> rows;

    [[nodiscard]] int stride() const { return 1 + 3 * width; }
};

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

std::uint32_t get_u32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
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

bool plain_pixels(const XImage& image) {
    return image.bits_per_pixel == 32 && image.byte_order == LSBFirst &&
           image.red_mask == 0xff0000 && image.green_mask == 0xff00 && image.blue_mask == 0xff;
}

void copy_rows(const XImage& image, Rgb& shot) {
    shot.rows.resize(static_cast<std::size_t>(shot.stride()) * shot.height);
    for (int y = 0; y < shot.height; ++y) {
        const auto* in = reinterpret_cast<const std::uint8_t*>(image.data) +
                         static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
        std::uint8_t* out = shot.rows.data() + static_cast<std::ptrdiff_t>(y) * shot.stride();
        *out++ = 0;
        // 32-bit pixels, least significant byte first: B, G, R, unused.
        for (int x = 0; x < shot.width; ++x, in += 4) {
            *out++ = in[2];
            *out++ = in[1];
            *out++ = in[0];
        }
    }
}

// Through a shared memory segment (MIT-SHM): the server copies the screen
// straight into it instead of writing megabytes down the socket, which costs
// the server more than the copy itself.
bool grab_shared(Display* display, int screen, Rgb& shot) {
    if (XShmQueryExtension(display) == False) {
        return false;
    }
    XShmSegmentInfo segment{};
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen),
                                    static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap,
                                    nullptr, &segment, static_cast<unsigned>(shot.width),
                                    static_cast<unsigned>(shot.height));
    if (image == nullptr) {
        return false;
    }
    bool ok = false;
    segment.shmid =
        shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
               IPC_CREAT | 0600);
    if (segment.shmid >= 0) {
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        // Removed now, so the segment goes with the last detach even if we die.
        shmctl(segment.shmid, IPC_RMID, nullptr);
        if (segment.shmaddr != reinterpret_cast<char*>(-1)) {
            segment.readOnly = False;
            if (XShmAttach(display, &segment) != False) {
                if (XShmGetImage(display, RootWindow(display, screen), image, 0, 0, AllPlanes) !=
                        False &&
                    plain_pixels(*image)) {
                    copy_rows(*image, shot);
                    ok = true;
                }
                XShmDetach(display, &segment);
                XSync(display, False);
            }
            shmdt(segment.shmaddr);
        }
    }
    image->data = nullptr;
    XDestroyImage(image);
    return ok;
}

std::optional<Rgb> grab_screen() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "screen_tool: cannot open the display\n");
        return std::nullopt;
    }
    const int screen = DefaultScreen(display);
    Rgb shot;
    shot.width = DisplayWidth(display, screen);
    shot.height = DisplayHeight(display, screen);
    bool ok = grab_shared(display, screen, shot);
    if (!ok) {
        XImage* image =
            XGetImage(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(shot.width),
                      static_cast<unsigned>(shot.height), AllPlanes, ZPixmap);
        if (image != nullptr) {
            ok = plain_pixels(*image);
            if (ok) {
                copy_rows(*image, shot);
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
    if (!ok) {
        return std::nullopt;
    }
    return shot;
}

bool write_png(const Rgb& shot, const std::filesystem::path& path) {
    uLongf packed_size = compressBound(static_cast<uLong>(shot.rows.size()));
    std::vector<std::uint8_t> packed(packed_size);
    // The fastest level: the screen's flat colours still pack well, and the
    // file is read back within the second.
    if (compress2(packed.data(), &packed_size, shot.rows.data(),
                  static_cast<uLong>(shot.rows.size()), Z_BEST_SPEED) != Z_OK) {
        return false;
    }
    std::vector<std::uint8_t> png(kSignature.begin(), kSignature.end());
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(shot.width));
    put_u32(header, static_cast<std::uint32_t>(shot.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    put_chunk(png, "IHDR", header.data(), header.size());
    put_chunk(png, "IDAT", packed.data(), packed_size);
    put_chunk(png, "IEND", nullptr, 0);

    // A reader polling the file never sees half of it.
    std::filesystem::path part = path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
        if (!out) {
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(part, path, error);
    return !error;
}

// Reads a PNG such as write_png makes: 8-bit RGB, not interlaced, every row
// unfiltered. Anything else is nullopt.
std::optional<Rgb> read_png(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    if (data.size() < kSignature.size() ||
        !std::equal(kSignature.begin(), kSignature.end(), data.begin())) {
        return std::nullopt;
    }
    Rgb shot;
    std::vector<std::uint8_t> packed;
    std::size_t at = kSignature.size();
    while (at + 12 <= data.size()) {
        const std::uint32_t size = get_u32(data.data() + at);
        const char* kind = reinterpret_cast<const char*>(data.data() + at + 4);
        const std::uint8_t* body = data.data() + at + 8;
        if (size > data.size() - at - 12) {
            return std::nullopt;
        }
        if (std::memcmp(kind, "IHDR", 4) == 0) {
            if (size != 13 || body[8] != 8 || body[9] != 2 || body[12] != 0) {
                return std::nullopt;
            }
            shot.width = static_cast<int>(get_u32(body));
            shot.height = static_cast<int>(get_u32(body + 4));
        } else if (std::memcmp(kind, "IDAT", 4) == 0) {
            packed.insert(packed.end(), body, body + size);
        }
        at += 12 + size;
    }
    if (shot.width <= 0 || shot.height <= 0 || shot.width > 16384 || shot.height > 16384) {
        return std::nullopt;
    }
    shot.rows.resize(static_cast<std::size_t>(shot.stride()) * shot.height);
    uLongf size = static_cast<uLongf>(shot.rows.size());
    if (uncompress(shot.rows.data(), &size, packed.data(), static_cast<uLong>(packed.size())) !=
            Z_OK ||
        size != shot.rows.size()) {
        return std::nullopt;
    }
    for (int y = 0; y < shot.height; ++y) {
        if (shot.rows[static_cast<std::size_t>(y) * shot.stride()] != 0) {
            return std::nullopt;
        }
    }
    return shot;
}

int diff(const Rgb& a, const Rgb& b, int x, int y, int w, int h) {
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min({x + w, a.width, b.width});
    const int y1 = std::min({y + h, a.height, b.height});
    long count = 0;
    long sum_x = 0;
    long sum_y = 0;
    for (int cy = y0; cy < y1; ++cy) {
        const std::uint8_t* ra = a.rows.data() + static_cast<std::ptrdiff_t>(cy) * a.stride() + 1;
        const std::uint8_t* rb = b.rows.data() + static_cast<std::ptrdiff_t>(cy) * b.stride() + 1;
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
        const auto shot = grab_screen();
        return shot && write_png(*shot, args[1]) ? 0 : 1;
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
