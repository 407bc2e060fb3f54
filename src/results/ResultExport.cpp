/*
 * Turns result rows into export text. ExportFormatOf picks the format from the file name's suffix.
 * FormatExport then writes either one ResultAddress per line or a CSV heading followed by one CR
 * LF-ended record per row; only the location goes through appendCsvField.
 */
#include "results/ResultExport.h"

#include "common/AsciiText.h"
#include "results/FileCategory.h"
#include "results/FolderAddress.h"
#include "results/SizeText.h"

namespace zozevor {

namespace {

// A field without a quote, comma, CR or LF is copied bare. Any other field is wrapped in quotes
// with each inner quote doubled; for example a"b,c becomes "a""b,c".
void appendCsvField(std::string& line, std::string_view field) {
    if (field.find_first_of("\",\r\n") == std::string_view::npos) {
        line += field;
        return;
    }
    line += '"';
    for (const char c : field) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

} // namespace

// A path shorter than the suffix can't end in it, so "" or "csv" gives Addresses; "Rows.CSV" gives
// Csv.
ExportFormat ExportFormatOf(std::string_view path) {
    constexpr std::string_view suffix = ".csv";
    return path.size() >= suffix.size() &&
                   EqualsIgnoringCase(path.substr(path.size() - suffix.size()), suffix)
               ? ExportFormat::Csv
               : ExportFormat::Addresses;
}

std::string FormatExport(ExportFormat format, const std::vector<ExportedRow>& rows) {
    std::string text;
    if (format == ExportFormat::Addresses) {
        for (const ExportedRow& row : rows) {
            text += ResultAddress(row.location, row.entry);
            text += '\n';
        }
        return text;
    }
    text += "Location,Size in bytes,Size text,Type\r\n";
    for (const ExportedRow& row : rows) {
        appendCsvField(text, row.location);
        text += ',';
        text += std::to_string(row.size);
        text += ',';
        text += FormatSizeText(row.size);
        text += ',';
        text += FileCategoryName(ResultRowCategory(row.location, row.size));
        text += "\r\n";
    }
    return text;
}

} // namespace zozevor
