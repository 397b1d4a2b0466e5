// CSV output (RFC 4180): fields separated by commas, records ended by CR LF; a field is put in
// double quotes, its quotes doubled, when it holds a comma, a quote, a CR or an LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qb {

std::string CsvField(std::string_view text);
// The fields as one record, with its CR LF.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace qb
