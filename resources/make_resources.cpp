// Writes the program icon and the link cursor, in the Windows formats (.ico, .cur) and as PNG files for
// GTK and the desktop icon theme. Everything is integer arithmetic so that every machine produces the same
// bytes and the committed files can be checked against a fresh run.
//
// Usage: make_resources OUTDIR

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t red, green, blue;
};

// Non-premultiplied RGBA, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    Bytes rgba;

    Image(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}

    void set(int x, int y, Rgb colour, std::uint8_t alpha) {
        std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        pixel[0] = colour.red;
        pixel[1] = colour.green;
        pixel[2] = colour.blue;
        pixel[3] = alpha;
    }
    std::uint8_t alpha(int x, int y) const { return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; }
    bool isWhite(int x, int y) const { return rgba[(static_cast<std::size_t>(y) * width + x) * 4] == 0xFF; }
};

void put16le(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put32le(Bytes& out, std::uint32_t value) {
    put16le(out, value & 0xFFFF);
    put16le(out, value >> 16);
}
void put32be(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// ---------------------------------------------------------------------------------------------------------
// Program icon: three capsule bars rising from left to right.
//
// The geometry lives on a 16 x 16 grid: every icon size is a multiple of 16, so each bar edge, the baseline
// and every bar top fall on whole pixels at every size and the 16 px icon keeps one clear pixel between bars.

constexpr int kDesignGrid = 16;
constexpr int kBaseline = 15;

struct Bar {
    int left, width, height;  // design grid units
    Rgb colour;
};

constexpr Bar kBars[] = {
    {1, 4, 6, {0x3D, 0xBB, 0x5B}},    // green
    {6, 4, 10, {0x5C, 0xB8, 0xF0}},   // light blue
    {11, 4, 14, {0xE5, 0x39, 0x35}},  // red
};

constexpr int kIconSizes[] = {128, 64, 48, 32, 16};

int toPixels(int designUnits, int size) { return (designUnits * size + kDesignGrid / 2) / kDesignGrid; }

// Coverage is counted on kSamples x kSamples points per pixel. Coordinates are in half-sample units, so
// sample centres are odd numbers and shape edges (whole pixels) even ones: no sample sits on a straight edge.
constexpr int kSamples = 16;
constexpr int kUnitsPerPixel = 2 * kSamples;

Image drawBars(int size) {
    Image image(size, size);
    for (const Bar& bar : kBars) {
        const int left = toPixels(bar.left, size);
        const int right = toPixels(bar.left + bar.width, size);
        const int top = toPixels(kBaseline - bar.height, size);
        const int bottom = toPixels(kBaseline, size);

        // A stadium is the set of points within radius of the vertical segment between its two end centres.
        const std::int64_t radius = static_cast<std::int64_t>(right - left) * kUnitsPerPixel / 2;
        const std::int64_t centreX = static_cast<std::int64_t>(left + right) * kUnitsPerPixel / 2;
        const std::int64_t upperCentreY = static_cast<std::int64_t>(top) * kUnitsPerPixel + radius;
        const std::int64_t lowerCentreY = static_cast<std::int64_t>(bottom) * kUnitsPerPixel - radius;

        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                int covered = 0;
                for (int sy = 0; sy < kSamples; ++sy) {
                    const std::int64_t sampleY = static_cast<std::int64_t>(y) * kUnitsPerPixel + 2 * sy + 1;
                    const std::int64_t dy = sampleY < upperCentreY   ? upperCentreY - sampleY
                                            : sampleY > lowerCentreY ? sampleY - lowerCentreY
                                                                     : 0;
                    for (int sx = 0; sx < kSamples; ++sx) {
                        const std::int64_t dx = static_cast<std::int64_t>(x) * kUnitsPerPixel + 2 * sx + 1 - centreX;
                        if (dx * dx + dy * dy <= radius * radius) ++covered;
                    }
                }
                if (covered > 0) {
                    constexpr int kAllSamples = kSamples * kSamples;
                    image.set(x, y, bar.colour, static_cast<std::uint8_t>((covered * 255 + kAllSamples / 2) / kAllSamples));
                }
            }
        }
    }
    return image;
}

std::uint32_t bitRowBytes(int width) { return static_cast<std::uint32_t>((width + 31) / 32 * 4); }

// A 1-bpp bitmap as DIBs store it: bottom-up, most significant bit leftmost, rows padded to 32 bits.
template <typename PixelTest>
void appendBitRows(Bytes& out, const Image& image, PixelTest bitSet) {
    for (int y = image.height - 1; y >= 0; --y) {
        Bytes row(bitRowBytes(image.width), 0);
        for (int x = 0; x < image.width; ++x) {
            if (bitSet(x, y)) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
}

// Icon and cursor images keep the colour bitmap and the AND mask stacked, hence the doubled height.
void putBitmapInfoHeader(Bytes& out, const Image& image, int bitsPerPixel, std::uint32_t imageBytes,
                         std::uint32_t paletteEntries) {
    put32le(out, 40);  // header size
    put32le(out, static_cast<std::uint32_t>(image.width));
    put32le(out, static_cast<std::uint32_t>(image.height * 2));
    put16le(out, 1);  // planes
    put16le(out, static_cast<std::uint32_t>(bitsPerPixel));
    put32le(out, 0);  // BI_RGB
    put32le(out, imageBytes);
    put32le(out, 0);  // resolution: unused
    put32le(out, 0);
    put32le(out, paletteEntries);
    put32le(out, 0);  // all palette entries matter
}

Bytes encodeIconDib(const Image& image) {
    Bytes dib;
    const std::uint32_t colourBytes = static_cast<std::uint32_t>(image.width * image.height * 4);
    putBitmapInfoHeader(dib, image, 32, colourBytes + bitRowBytes(image.width) * image.height, 0);
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* pixel = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
            dib.insert(dib.end(), {pixel[2], pixel[1], pixel[0], pixel[3]});
        }
    }
    appendBitRows(dib, image, [&](int x, int y) { return image.alpha(x, y) == 0; });
    return dib;
}

Bytes encodeIco(const std::vector<Image>& images) {
    Bytes out;
    put16le(out, 0);  // reserved
    put16le(out, 1);  // icon
    put16le(out, static_cast<std::uint32_t>(images.size()));
    std::vector<Bytes> dibs;
    for (const Image& image : images) dibs.push_back(encodeIconDib(image));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        out.push_back(static_cast<std::uint8_t>(images[i].width));
        out.push_back(static_cast<std::uint8_t>(images[i].height));
        out.push_back(0);  // colour count: not palette based
        out.push_back(0);  // reserved
        put16le(out, 1);   // planes
        put16le(out, 32);  // bits per pixel
        put32le(out, static_cast<std::uint32_t>(dibs[i].size()));
        put32le(out, offset);
        offset += static_cast<std::uint32_t>(dibs[i].size());
    }
    for (const Bytes& dib : dibs) out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Link cursor: '#' black outline, ' ' white fill, '.' transparent. The tip of the index finger is the hot spot.

constexpr int kCursorSize = 32;
constexpr int kCursorHotSpotX = 6;
constexpr int kCursorHotSpotY = 1;

constexpr const char* kHand[kCursorSize] = {
    "................................",
    ".....###........................",
    "....#   #.......................",
    "....#   #.......................",
    "....#   #.......................",
    "....#   #.......................",
    "....#   #.......................",
    "....#   ####....................",
    "....#   #   ####................",
    "....#   #   #   #...............",
    ".##.#   #   #   ###.............",
    "#  ##   #   #   #  #............",
    "#   #   #   #   #  #............",
    "#   #              #............",
    "#                  #............",
    ".#                 #............",
    ".#                 #............",
    "..#                #............",
    "..#               #.............",
    "...#              #.............",
    "...#             #..............",
    "....#            #..............",
    "....#            #..............",
    "....##############..............",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};

bool drawHand(Image& image) {
    for (int y = 0; y < kCursorSize; ++y) {
        const std::string row = kHand[y];
        if (row.size() != kCursorSize) return false;
        for (int x = 0; x < kCursorSize; ++x) {
            switch (row[x]) {
                case '#': image.set(x, y, {0x00, 0x00, 0x00}, 0xFF); break;
                case ' ': image.set(x, y, {0xFF, 0xFF, 0xFF}, 0xFF); break;
                case '.': break;
                default: return false;
            }
        }
    }
    return true;
}

// One 1-bpp image: XOR bitmap selects black or white, AND mask makes the rest transparent.
Bytes encodeCur(const Image& image, int hotSpotX, int hotSpotY) {
    const std::uint32_t bitmapBytes = bitRowBytes(image.width) * image.height;
    Bytes dib;
    putBitmapInfoHeader(dib, image, 1, 2 * bitmapBytes, 2);
    put32le(dib, 0x00000000);  // palette: black, white
    put32le(dib, 0x00FFFFFF);
    appendBitRows(dib, image, [&](int x, int y) { return image.alpha(x, y) != 0 && image.isWhite(x, y); });
    appendBitRows(dib, image, [&](int x, int y) { return image.alpha(x, y) == 0; });

    Bytes out;
    put16le(out, 0);
    put16le(out, 2);  // cursor
    put16le(out, 1);
    out.push_back(static_cast<std::uint8_t>(image.width));
    out.push_back(static_cast<std::uint8_t>(image.height));
    out.push_back(2);  // colour count
    out.push_back(0);
    put16le(out, static_cast<std::uint32_t>(hotSpotX));  // a cursor entry keeps its hot spot where an icon has planes
    put16le(out, static_cast<std::uint32_t>(hotSpotY));  // and bit count
    put32le(out, static_cast<std::uint32_t>(dib.size()));
    put32le(out, 6 + 16);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// PNG: RGBA 8-bit, one IDAT holding a zlib stream of stored deflate blocks. The files are small, so
// compression is not worth a deflate encoder here.

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(const Bytes& data) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void putChunk(Bytes& out, const char type[5], const Bytes& data) {
    put32be(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeStart = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32be(out, crc32(&out[typeStart], out.size() - typeStart));
}

Bytes encodePng(const Image& image) {
    Bytes raw;
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), image.rgba.begin() + y * stride, image.rgba.begin() + (y + 1) * stride);
    }

    Bytes zlib = {0x78, 0x01};
    constexpr std::size_t kMaxStoredBlock = 0xFFFF;
    std::size_t position = 0;
    do {
        const std::size_t length = std::min(kMaxStoredBlock, raw.size() - position);
        const bool last = position + length == raw.size();
        zlib.push_back(last ? 1 : 0);
        put16le(zlib, static_cast<std::uint32_t>(length));
        put16le(zlib, static_cast<std::uint32_t>(~length & 0xFFFF));
        zlib.insert(zlib.end(), raw.begin() + position, raw.begin() + position + length);
        position += length;
    } while (position < raw.size());
    put32be(zlib, adler32(raw));

    Bytes header;
    put32be(header, image.width);
    put32be(header, image.height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace

    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", zlib);
    putChunk(out, "IEND", {});
    return out;
}

// ---------------------------------------------------------------------------------------------------------

bool writeFile(const std::filesystem::path& path, const Bytes& data) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "make_resources: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_resources OUTDIR\n");
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(outDir / "icons", error);
    if (error) {
        std::fprintf(stderr, "make_resources: cannot create %s: %s\n", (outDir / "icons").string().c_str(),
                     error.message().c_str());
        return 1;
    }

    std::vector<Image> icons;
    for (int size : kIconSizes) icons.push_back(drawBars(size));
    bool ok = writeFile(outDir / "qelvora.ico", encodeIco(icons));
    for (const Image& icon : icons) {
        ok = writeFile(outDir / "icons" / ("qelvora-" + std::to_string(icon.width) + ".png"), encodePng(icon)) && ok;
    }

    Image hand(kCursorSize, kCursorSize);
    if (!drawHand(hand)) {
        std::fprintf(stderr, "make_resources: the hand table must be %d rows of %d characters from \"# .\"\n",
                     kCursorSize, kCursorSize);
        return 1;
    }
    ok = writeFile(outDir / "link_cursor.cur", encodeCur(hand, kCursorHotSpotX, kCursorHotSpotY)) && ok;
    ok = writeFile(outDir / "link_cursor.png", encodePng(hand)) && ok;
    return ok ? 0 : 1;
}
