#pragma once
// The type of a found file, which is also the index of its image in the result list.

#include <cstdint>
#include <string_view>

namespace zozevor {

enum class FileCategory : int {
    Media = 0,
    Archive = 1,
    Document = 2,
    Program = 3,
    Other = 4,
    Folder = 5
};

// A size with all 32 bits set marks a folder, whatever its name says.
inline constexpr std::uint64_t kFolderSize = 0xFFFFFFFFu;

// By the text after the last "." of the whole location (case-sensitive); never Folder.
FileCategory ClassifyFileName(std::string_view location);

// The image of a new row: Folder for kFolderSize exactly, else ClassifyFileName.
FileCategory ResultRowCategory(std::string_view location, std::uint64_t size);

// "media", "archive", "document", "program", "other" or "folder".
std::string_view FileCategoryName(FileCategory category);

} // namespace zozevor
