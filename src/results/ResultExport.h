#pragma once
// The result list written to a file: as CSV (RFC 4180) for spreadsheets and scripts, or as a
// list of ftp:// addresses, one per line, for download tools. Pure functions of the rows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zozevor {

struct ExportedRow {
    std::string_view location; // as the walk made it: the server without its password
    std::uint64_t size = 0;
    std::string_view entry =
        {}; // the entry that found it, or empty: how its address names the server
};

enum class ExportFormat { Csv, Addresses };

// Csv for a file name ending in ".csv" (in any case), Addresses for any other.
ExportFormat ExportFormatOf(std::string_view path);

// Csv: a heading line, then one line per row in the given order: the location (its bytes as
// they are), the size in bytes, the size text and the type, quoted where RFC 4180 asks for it,
// lines ended by CR LF. Addresses: ResultAddress of each row (no passwords), ended by LF.
std::string FormatExport(ExportFormat format, const std::vector<ExportedRow>& rows);

} // namespace zozevor
