// The program icon and the link cursor are committed generator output: these tests check that the generator
// still produces them, that Windows and GTK can read them, and that they show what they are meant to show.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef QELVORA_MAKE_RESOURCES
#error QELVORA_MAKE_RESOURCES must name the qelvora_make_resources executable
#endif
#ifndef QELVORA_RESOURCES_DIR
#error QELVORA_RESOURCES_DIR must name the source folder of the resources
#endif

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kResources = QELVORA_RESOURCES_DIR;
constexpr int kIconSizes[] = {128, 64, 48, 32, 16};
constexpr std::size_t kIconFileSize = 99678;
constexpr int kHotSpotX = 6;
constexpr int kHotSpotY = 1;

Bytes readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::uint32_t le16(const Bytes& data, std::size_t at) { return data.at(at) | data.at(at + 1) << 8; }
std::uint32_t le32(const Bytes& data, std::size_t at) { return le16(data, at) | le16(data, at + 2) << 16; }
std::uint32_t be32(const Bytes& data, std::size_t at) {
    return std::uint32_t{data.at(at)} << 24 | data.at(at + 1) << 16 | data.at(at + 2) << 8 | data.at(at + 3);
}

struct Pixel {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const Pixel& other) const {
        return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
    }
};

// Rows top to bottom, whatever order the file stores them in.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;

    const Pixel& at(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
};

// ---------------------------------------------------------------------------------------------------------
// .ico / .cur reading

struct DirectoryEntry {
    int width, height, colourCount, reserved;
    std::uint32_t planesOrHotSpotX, bitCountOrHotSpotY, bytes, offset;
};

std::vector<DirectoryEntry> readDirectory(const Bytes& file) {
    std::vector<DirectoryEntry> entries;
    for (std::uint32_t i = 0; i < le16(file, 4); ++i) {
        const std::size_t at = 6 + 16 * i;
        entries.push_back({file.at(at), file.at(at + 1), file.at(at + 2), file.at(at + 3), le16(file, at + 4),
                           le16(file, at + 6), le32(file, at + 8), le32(file, at + 12)});
    }
    return entries;
}

struct BitmapInfoHeader {
    std::uint32_t size, width, height, planes, bitCount, compression, imageBytes, paletteEntries;
};

BitmapInfoHeader readBitmapInfoHeader(const Bytes& file, std::size_t at) {
    return {le32(file, at),      le32(file, at + 4),  le32(file, at + 8),  le16(file, at + 12),
            le16(file, at + 14), le32(file, at + 16), le32(file, at + 20), le32(file, at + 32)};
}

std::size_t bitRowBytes(int width) { return static_cast<std::size_t>((width + 31) / 32 * 4); }

// Bit (x, y) of a bottom-up 1-bpp bitmap starting at `at`.
bool bitAt(const Bytes& file, std::size_t at, int width, int height, int x, int y) {
    const std::size_t row = at + static_cast<std::size_t>(height - 1 - y) * bitRowBytes(width);
    return (file.at(row + x / 8) >> (7 - x % 8)) & 1;
}

Picture decodeIconImage(const Bytes& file, const DirectoryEntry& entry) {
    Picture picture{entry.width, entry.height, {}};
    const std::size_t pixelsAt = entry.offset + 40;
    for (int y = 0; y < entry.height; ++y) {
        for (int x = 0; x < entry.width; ++x) {
            const std::size_t at = pixelsAt + (static_cast<std::size_t>(entry.height - 1 - y) * entry.width + x) * 4;
            picture.pixels.push_back({file.at(at + 2), file.at(at + 1), file.at(at), file.at(at + 3)});
        }
    }
    return picture;
}

std::size_t andMaskOffset(const DirectoryEntry& entry) {
    return entry.offset + 40 + static_cast<std::size_t>(entry.width) * entry.height * 4;
}

// ---------------------------------------------------------------------------------------------------------
// PNG reading, enough for what the generator writes: 8-bit RGBA, stored deflate blocks, no row filters.
// Anything else is reported, so a change of encoder shows up here rather than on a desktop.

std::uint32_t crc32(Bytes::const_iterator begin, Bytes::const_iterator end) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (auto it = begin; it != end; ++it) {
        crc ^= *it;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

std::string decodePng(const Bytes& file, Picture& picture) {
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(signature.begin(), signature.end(), file.begin())) return "no PNG signature";
    Bytes zlib;
    bool ended = false;
    for (std::size_t at = 8; !ended;) {
        if (at + 12 > file.size()) return "truncated chunk";
        const std::uint32_t length = be32(file, at);
        if (at + 12 + length > file.size()) return "truncated chunk";
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        const auto data = file.begin() + at + 8;
        if (crc32(file.begin() + at + 4, data + length) != be32(file, at + 8 + length)) return "bad CRC in " + type;
        if (type == "IHDR") {
            picture.width = static_cast<int>(be32(file, at + 8));
            picture.height = static_cast<int>(be32(file, at + 12));
            if (!std::equal(data + 8, data + 13, Bytes{8, 6, 0, 0, 0}.begin())) return "not 8-bit RGBA";
        } else if (type == "IDAT") {
            zlib.insert(zlib.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }

    if (zlib.size() < 6 || (zlib[0] & 0x0F) != 8 || (zlib[0] << 8 | zlib[1]) % 31 != 0 || (zlib[1] & 0x20))
        return "bad zlib header";
    Bytes raw;
    std::size_t at = 2;
    for (bool last = false; !last;) {
        if (at + 5 > zlib.size()) return "truncated deflate stream";
        last = zlib[at] & 1;
        if ((zlib[at] >> 1 & 3) != 0) return "deflate block is not stored";
        const std::uint32_t length = le16(zlib, at + 1);
        if ((length ^ le16(zlib, at + 3)) != 0xFFFF) return "bad stored block length";
        if (at + 5 + length > zlib.size()) return "truncated deflate stream";
        raw.insert(raw.end(), zlib.begin() + at + 5, zlib.begin() + at + 5 + length);
        at += 5 + length;
    }
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    if (at + 4 != zlib.size() || be32(zlib, at) != (b << 16 | a)) return "bad Adler-32";

    const std::size_t stride = 1 + static_cast<std::size_t>(picture.width) * 4;
    if (raw.size() != stride * picture.height) return "image data size does not match IHDR";
    for (int y = 0; y < picture.height; ++y) {
        const std::size_t row = y * stride;
        if (raw[row] != 0) return "row filter used";
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t p = row + 1 + static_cast<std::size_t>(x) * 4;
            picture.pixels.push_back({raw[p], raw[p + 1], raw[p + 2], raw[p + 3]});
        }
    }
    return "";
}

// ---------------------------------------------------------------------------------------------------------

TEST(ResourceGenerator, ReproducesTheCommittedFiles) {
    const fs::path outDir = fs::path(::testing::TempDir()) / "qelvora-resources";
    fs::remove_all(outDir);
    const std::string command = std::string("\"") + QELVORA_MAKE_RESOURCES + "\" \"" + outDir.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::vector<std::string> files = {"qelvora.ico", "link_cursor.cur", "link_cursor.png"};
    for (int size : kIconSizes) files.push_back("icons/qelvora-" + std::to_string(size) + ".png");
    for (const std::string& name : files) {
        const Bytes committed = readFile(kResources / name);
        EXPECT_FALSE(committed.empty()) << name << " is missing from the resources folder";
        EXPECT_TRUE(readFile(outDir / name) == committed) << name << " differs from a fresh generator run";
    }
    fs::remove_all(outDir);
}

class ProgramIcon : public ::testing::Test {
protected:
    void SetUp() override {
        file = readFile(kResources / "qelvora.ico");
        ASSERT_EQ(file.size(), kIconFileSize);
        entries = readDirectory(file);
        ASSERT_EQ(entries.size(), std::size(kIconSizes));
    }

    Bytes file;
    std::vector<DirectoryEntry> entries;
};

TEST_F(ProgramIcon, DirectoryAndImageHeadersAgree) {
    EXPECT_EQ(le16(file, 0), 0u);
    EXPECT_EQ(le16(file, 2), 1u) << "resource type icon";
    std::uint32_t expectedOffset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DirectoryEntry& entry = entries[i];
        const int size = kIconSizes[i];
        SCOPED_TRACE("image " + std::to_string(i) + " of " + std::to_string(size) + " px");
        EXPECT_EQ(entry.width, size);
        EXPECT_EQ(entry.height, size);
        EXPECT_EQ(entry.colourCount, 0);
        EXPECT_EQ(entry.reserved, 0);
        EXPECT_EQ(entry.planesOrHotSpotX, 1u);
        EXPECT_EQ(entry.bitCountOrHotSpotY, 32u);
        EXPECT_EQ(entry.offset, expectedOffset);
        const std::size_t dataBytes = static_cast<std::size_t>(size) * size * 4 + bitRowBytes(size) * size;
        EXPECT_EQ(entry.bytes, 40 + dataBytes);
        expectedOffset += entry.bytes;

        const BitmapInfoHeader header = readBitmapInfoHeader(file, entry.offset);
        EXPECT_EQ(header.size, 40u);
        EXPECT_EQ(header.width, static_cast<std::uint32_t>(size));
        EXPECT_EQ(header.height, static_cast<std::uint32_t>(2 * size));
        EXPECT_EQ(header.planes, 1u);
        EXPECT_EQ(header.bitCount, 32u);
        EXPECT_EQ(header.compression, 0u) << "BI_RGB";
        EXPECT_EQ(header.imageBytes, dataBytes);
    }
    EXPECT_EQ(expectedOffset, file.size());
}

TEST_F(ProgramIcon, AndMaskIsSetExactlyWhereAlphaIsZero) {
    for (const DirectoryEntry& entry : entries) {
        const Picture picture = decodeIconImage(file, entry);
        int mismatches = 0;
        for (int y = 0; y < entry.height; ++y) {
            for (int x = 0; x < entry.width; ++x) {
                const bool masked = bitAt(file, andMaskOffset(entry), entry.width, entry.height, x, y);
                mismatches += masked != (picture.at(x, y).alpha == 0);
            }
        }
        EXPECT_EQ(mismatches, 0) << entry.width << " px image";
    }
}

TEST_F(ProgramIcon, PngFilesHoldTheSameImages) {
    for (const DirectoryEntry& entry : entries) {
        const std::string name = "icons/qelvora-" + std::to_string(entry.width) + ".png";
        Picture png;
        ASSERT_EQ(decodePng(readFile(kResources / name), png), "") << name;
        EXPECT_EQ(png.width, entry.width) << name;
        EXPECT_EQ(png.height, entry.height) << name;
        EXPECT_TRUE(png.pixels == decodeIconImage(file, entry).pixels) << name << " differs from the icon image";
    }
}

// The picture is checked on decoded pixels: three separate capsule bars in green, light blue and red,
// standing on one baseline and rising from left to right, with anti-aliased round ends.
class IconPicture : public ProgramIcon, public ::testing::WithParamInterface<int> {};

struct BarExtent {
    int left, right;                 // columns holding any coverage
    int top = -1, bottom = -1;       // rows holding opaque pixels
    long red = 0, green = 0, blue = 0, opaque = 0;
};

std::string colourName(const BarExtent& bar) {
    const long r = bar.red / bar.opaque, g = bar.green / bar.opaque, b = bar.blue / bar.opaque;
    if (r > g + 64 && r > b + 64) return "red";
    if (g > r + 64 && g > b + 64) return "green";
    if (b > g + 32 && g > r + 32) return "light blue";
    return "other";
}

TEST_P(IconPicture, ShowsThreeRisingCapsuleBars) {
    const int size = GetParam();
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.width == size; });
    ASSERT_NE(entry, entries.end());
    const Picture picture = decodeIconImage(file, *entry);

    std::vector<BarExtent> bars;
    bool partialCoverage = false;
    for (int x = 0; x < size; ++x) {
        bool covered = false;
        for (int y = 0; y < size; ++y) {
            const Pixel& p = picture.at(x, y);
            covered = covered || p.alpha > 0;
            partialCoverage = partialCoverage || (p.alpha > 0 && p.alpha < 255);
        }
        if (!covered) continue;
        if (bars.empty() || bars.back().right != x - 1) bars.push_back({x, x});
        bars.back().right = x;
    }
    ASSERT_EQ(bars.size(), 3u) << "runs of columns with coverage, separated by fully transparent columns";
    EXPECT_TRUE(partialCoverage) << "edges are anti-aliased";

    for (BarExtent& bar : bars) {
        for (int y = 0; y < size; ++y) {
            for (int x = bar.left; x <= bar.right; ++x) {
                const Pixel& p = picture.at(x, y);
                if (p.alpha != 255) continue;
                if (bar.top < 0) bar.top = y;
                bar.bottom = y;
                bar.red += p.red;
                bar.green += p.green;
                bar.blue += p.blue;
                ++bar.opaque;
            }
        }
        ASSERT_GT(bar.opaque, 0) << "bar at column " << bar.left;
        // Round ends: the corners of the bar's box are left (partly) uncovered while the middle of its top
        // and bottom rows is covered.
        const int middle = (bar.left + bar.right) / 2;
        for (int y : {bar.top, bar.bottom}) {
            EXPECT_LT(picture.at(bar.left, y).alpha, 255) << "corner of bar at column " << bar.left;
            EXPECT_LT(picture.at(bar.right, y).alpha, 255) << "corner of bar at column " << bar.left;
            EXPECT_EQ(picture.at(middle, y).alpha, 255) << "end of bar at column " << bar.left;
        }
    }

    EXPECT_EQ(colourName(bars[0]), "green");
    EXPECT_EQ(colourName(bars[1]), "light blue");
    EXPECT_EQ(colourName(bars[2]), "red");
    EXPECT_EQ(bars[0].bottom, bars[1].bottom) << "common baseline";
    EXPECT_EQ(bars[1].bottom, bars[2].bottom) << "common baseline";
    EXPECT_LT(bars[0].bottom - bars[0].top, bars[1].bottom - bars[1].top) << "heights rise";
    EXPECT_LT(bars[1].bottom - bars[1].top, bars[2].bottom - bars[2].top) << "heights rise";
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconPicture, ::testing::Values(32, 128));

// ---------------------------------------------------------------------------------------------------------

enum class CursorPixel { Black, White, Transparent, Inverted };

class LinkCursor : public ::testing::Test {
protected:
    static constexpr int kSize = 32;

    void SetUp() override {
        file = readFile(kResources / "link_cursor.cur");
        ASSERT_GE(file.size(), 6u + 16u + 40u + 8u + 2 * bitRowBytes(kSize) * kSize);
        ASSERT_EQ(le16(file, 4), 1u);
        entry = readDirectory(file).front();
    }

    CursorPixel pixel(int x, int y) const {
        const std::size_t xorAt = entry.offset + 40 + 8;
        const std::size_t andAt = xorAt + bitRowBytes(kSize) * kSize;
        const bool xorBit = bitAt(file, xorAt, kSize, kSize, x, y);
        if (bitAt(file, andAt, kSize, kSize, x, y)) return xorBit ? CursorPixel::Inverted : CursorPixel::Transparent;
        return xorBit ? CursorPixel::White : CursorPixel::Black;
    }

    Bytes file;
    DirectoryEntry entry{};
};

TEST_F(LinkCursor, IsOneMonochromeImageWithTheHotSpotAtTheFingertip) {
    EXPECT_EQ(le16(file, 0), 0u);
    EXPECT_EQ(le16(file, 2), 2u) << "resource type cursor";
    EXPECT_EQ(entry.width, kSize);
    EXPECT_EQ(entry.height, kSize);
    EXPECT_EQ(entry.planesOrHotSpotX, static_cast<std::uint32_t>(kHotSpotX));
    EXPECT_EQ(entry.bitCountOrHotSpotY, static_cast<std::uint32_t>(kHotSpotY));
    EXPECT_EQ(entry.offset, 6u + 16u);
    EXPECT_EQ(entry.offset + entry.bytes, file.size());

    const BitmapInfoHeader header = readBitmapInfoHeader(file, entry.offset);
    EXPECT_EQ(header.size, 40u);
    EXPECT_EQ(header.width, static_cast<std::uint32_t>(kSize));
    EXPECT_EQ(header.height, static_cast<std::uint32_t>(2 * kSize));
    EXPECT_EQ(header.planes, 1u);
    EXPECT_EQ(header.bitCount, 1u);
    EXPECT_EQ(header.compression, 0u);
    EXPECT_EQ(entry.bytes, 40 + 8 + 2 * bitRowBytes(kSize) * kSize);
    EXPECT_EQ(le32(file, entry.offset + 40) & 0xFFFFFF, 0x000000u) << "palette entry 0 is black";
    EXPECT_EQ(le32(file, entry.offset + 44) & 0xFFFFFF, 0xFFFFFFu) << "palette entry 1 is white";
}

TEST_F(LinkCursor, IsAWhiteHandOutlinedInBlack) {
    EXPECT_NE(pixel(kHotSpotX, kHotSpotY), CursorPixel::Transparent) << "the hot spot is on the hand";
    int white = 0, black = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const CursorPixel p = pixel(x, y);
            ASSERT_NE(p, CursorPixel::Inverted) << "at " << x << ", " << y;
            if (y < kHotSpotY) {
                EXPECT_EQ(p, CursorPixel::Transparent) << "above the fingertip at " << x << ", " << y;
            }
            if (p == CursorPixel::Black) ++black;
            if (p != CursorPixel::White) continue;
            ++white;
            const std::array<std::array<int, 2>, 4> neighbours = {{{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}};
            for (const auto& [nx, ny] : neighbours) {
                const bool outside = nx < 0 || ny < 0 || nx >= kSize || ny >= kSize;
                EXPECT_TRUE(!outside && pixel(nx, ny) != CursorPixel::Transparent)
                    << "white at " << x << ", " << y << " is not enclosed by the outline";
            }
        }
    }
    EXPECT_GT(white, 0);
    EXPECT_GT(black, 0);
}

TEST_F(LinkCursor, PngHoldsTheSameHand) {
    Picture png;
    ASSERT_EQ(decodePng(readFile(kResources / "link_cursor.png"), png), "");
    ASSERT_EQ(png.width, kSize);
    ASSERT_EQ(png.height, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Pixel& p = png.at(x, y);
            switch (pixel(x, y)) {
                case CursorPixel::Black: EXPECT_EQ(p, (Pixel{0, 0, 0, 255})) << x << ", " << y; break;
                case CursorPixel::White: EXPECT_EQ(p, (Pixel{255, 255, 255, 255})) << x << ", " << y; break;
                default: EXPECT_EQ(p.alpha, 0) << x << ", " << y; break;
            }
        }
    }
}

}  // namespace
