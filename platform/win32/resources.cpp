#include "platform/win32/resources.h"

#include <map>
#include <vector>

namespace qelvora::win32 {

namespace {

std::span<const std::uint8_t> resourceData(HMODULE module, const wchar_t* name, const wchar_t* type) {
    const HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr) return {};
    const HGLOBAL loaded = LoadResource(module, found);
    if (loaded == nullptr) return {};
    return {static_cast<const std::uint8_t*>(LockResource(loaded)), SizeofResource(module, found)};
}

// An icon group resource is an icon file's directory whose entries name their image resource instead of
// giving its offset in the file.
constexpr std::size_t kDirectoryHeaderBytes = 6;
constexpr std::size_t kGroupEntryBytes = 14;
constexpr std::size_t kFileEntryBytes = 16;
constexpr std::size_t kEntryFieldsBytes = 12;  // size, colours, planes, bits per pixel and byte count

std::uint16_t readWord(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The icon file the group was made from: its directory, then its images in the group's order. Empty when
// the group or one of its images is missing.
std::vector<std::uint8_t> iconFileOf(const wchar_t* groupName) {
    const HMODULE module = GetModuleHandleW(nullptr);
    const std::span<const std::uint8_t> group = resourceData(module, groupName, RT_GROUP_ICON);
    if (group.size() < kDirectoryHeaderBytes) return {};
    const std::size_t count = readWord(group.data() + 4);
    if (group.size() < kDirectoryHeaderBytes + count * kGroupEntryBytes) return {};

    std::vector<std::span<const std::uint8_t>> images;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = group.data() + kDirectoryHeaderBytes + i * kGroupEntryBytes;
        const std::span<const std::uint8_t> image =
            resourceData(module, MAKEINTRESOURCEW(readWord(entry + kEntryFieldsBytes)), RT_ICON);
        if (image.empty()) return {};
        images.push_back(image);
    }

    std::vector<std::uint8_t> file(group.begin(), group.begin() + kDirectoryHeaderBytes);
    std::uint32_t offset = static_cast<std::uint32_t>(kDirectoryHeaderBytes + count * kFileEntryBytes);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = group.data() + kDirectoryHeaderBytes + i * kGroupEntryBytes;
        file.insert(file.end(), entry, entry + kEntryFieldsBytes);
        appendLittleEndian(file, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const std::span<const std::uint8_t>& image : images) file.insert(file.end(), image.begin(), image.end());
    return file;
}

}  // namespace

HICON programIcon(int size) {
    // Loaded once per size and kept for the life of the process, like a shared icon; LR_SHARED itself does not
    // promise the size asked for.
    static std::map<int, HICON> loaded;
    HICON& icon = loaded[size];
    if (icon == nullptr)
        icon = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), kProgramIconName, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    return icon;
}

HCURSOR linkCursor() {
    return static_cast<HCURSOR>(
        LoadImageW(GetModuleHandleW(nullptr), kLinkCursorName, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

std::span<const std::uint8_t> programIconFile() {
    // The program file carries the icon once, as its icon resources; the file is made from them on first use.
    static const std::vector<std::uint8_t> file = iconFileOf(kProgramIconName);
    return file;
}

}  // namespace qelvora::win32
