/*
 * Sorts a found file into a category by the text after its last dot, using a fixed table of
 * extensions per category; the folder size marker wins over any name, and each category has a
 * lowercase name.
 */
#include "results/FileCategory.h"

#include <array>

namespace zozevor {

namespace {

struct Extensions {
    FileCategory category;
    // Nine slots fit the longest list, the Media one.
    std::array<std::string_view, 9> names; // unused slots stay empty and never match
};

constexpr std::array<Extensions, 4> kExtensions{{
    {FileCategory::Media, {"avi", "mpg", "mp3", "mpeg", "divx", "wmv", "wma", "wav", "snd"}},
    {FileCategory::Archive, {"rar", "zip", "tar", "tz", "pax"}},
    {FileCategory::Document, {"txt", "doc", "cpp", "c", "h", "hpp", "rtf", "java"}},
    {FileCategory::Program, {"exe", "com", "bat", "sh"}},
}};

} // namespace

FileCategory ClassifyFileName(std::string_view location) {
    // The last dot of the whole location, not of the name: "a.b/readme" gives "b/readme", which
    // matches nothing and yields Other.
    const std::size_t dot = location.rfind('.');
    if (dot == std::string_view::npos)
        return FileCategory::Other;
    const std::string_view extension = location.substr(dot + 1);
    if (extension.empty())
        return FileCategory::Other;
    // Lists are searched in table order, exactly and case-sensitively: "mp3" is Media but "MP3" is
    // Other.
    for (const Extensions& list : kExtensions)
        for (std::string_view name : list.names)
            if (!name.empty() && name == extension)
                return list.category;
    return FileCategory::Other;
}

FileCategory ResultRowCategory(std::string_view location, std::uint64_t size) {
    return size == kFolderSize ? FileCategory::Folder : ClassifyFileName(location);
}

std::string_view FileCategoryName(FileCategory category) {
    switch (category) {
    case FileCategory::Media:
        return "media";
    case FileCategory::Archive:
        return "archive";
    case FileCategory::Document:
        return "document";
    case FileCategory::Program:
        return "program";
    case FileCategory::Folder:
        return "folder";
    // Falls through to the name after the switch, which also covers any value outside the enum.
    case FileCategory::Other:
        break;
    }
    return "other";
}

} // namespace zozevor
