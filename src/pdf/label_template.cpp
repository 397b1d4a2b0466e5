/*
 * Builds the geometry of label sheets and the keys by which their names are compared. Lengths are
 * brought to points by ParseLength or by the constants in BuiltInTemplates, and AddLayout turns a
 * grid into label positions. It sorts them as well, because labels are later placed simply by
 * their index in that list.
 */
#include "pdf/label_template.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace qb {

std::optional<double> ParseLength(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  double value = 0;
  // The number ends at the first character that cannot belong to it, and the rest must be exactly
  // a unit: "8.5in" gives 612, but "8.5 in" leaves " in" and is refused.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also accepts "inf" and "nan", which are no lengths.
  if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
  if (unit.empty() || unit == "pt") return value;
  if (unit == "in") return value * 72.0;
  if (unit == "mm") return value * 72.0 / 25.4;
  if (unit == "cm") return value * 720.0 / 25.4;
  if (unit == "pc") return value * 12.0;
  return std::nullopt;
}

// The sort covers origins from earlier calls too, so a sheet described by several layouts still
// fills row by row across all of them.
void AddLayout(LabelTemplate& t, int nx, int ny, double x0, double y0, double dx, double dy) {
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) t.origins.push_back({x0 + i * dx, y0 + j * dy});
  // Row by row: labels whose tops are within a point of each other share a row.
  std::stable_sort(t.origins.begin(), t.origins.end(), [](const LabelOrigin& a, const LabelOrigin& b) {
    if (std::fabs(a.y - b.y) > 1.0) return a.y < b.y;
    return a.x < b.x;
  });
}

std::vector<LabelTemplate> BuiltInTemplates() {
  constexpr double in = 72.0;
  const double letter_w = 8.5 * in, letter_h = 11 * in;
  const double a4_w = 210 * 72.0 / 25.4, a4_h = 297 * 72.0 / 25.4;
  std::vector<LabelTemplate> all;
  auto add = [&](const char* brand, const char* part, const char* description, const char* paper,
                 double pw, double ph, double w, double h, double margin, int nx, int ny, double x0,
                 double y0, double dx, double dy) {
    // The values follow the member order of LabelTemplate; origins starts empty for AddLayout to
    // fill.
    LabelTemplate t{brand, part, description, paper, pw, ph, w, h, margin, {}};
    AddLayout(t, nx, ny, x0, y0, dx, dy);
    all.push_back(std::move(t));
  };
  add("Avery", "5160", "Address Labels", "US-Letter", letter_w, letter_h, 2.625 * in, 1 * in,
      0.0625 * in, 3, 10, 0.15625 * in, 0.5 * in, 2.78125 * in, 1 * in);
  add("Avery", "5161", "Address Labels", "US-Letter", letter_w, letter_h, 4 * in, 1 * in,
      0.0625 * in, 2, 10, 0.15625 * in, 0.5 * in, 4.1875 * in, 1 * in);
  add("Avery", "5163", "Shipping Labels", "US-Letter", letter_w, letter_h, 4 * in, 2 * in,
      0.125 * in, 2, 5, 0.1625 * in, 0.5 * in, 4.1875 * in, 2 * in);
  add("Avery", "L7160", "Mailing labels", "A4", a4_w, a4_h, 181.4, 108.0, 5, 3, 7, 21.2, 43.9,
      187.2, 108.0);
  add("Avery", "L7163", "Mailing labels", "A4", a4_w, a4_h, 280.9, 108, 5, 2, 7, 9.5, 43, 292, 108);
  return all;
}

// A name without letters or digits gives an empty key, which callers must expect.
std::string MatchKey(std::string_view name) {
  std::string key;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)))
      key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return key;
}

}  // namespace qb
