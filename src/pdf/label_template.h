// LabelTemplate: one kind of label sheet: its paper, the size of a label, the margin kept clear
// inside each label, and where the labels lie on the sheet in the order they are filled (row by
// row, top to bottom, left to right). Every length is in PostScript points (1/72 in), measured
// from the top left corner of the sheet.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

struct LabelOrigin {
  double x = 0, y = 0;  // the label's top left corner
};

struct LabelTemplate {
  std::string brand;        // "Avery"
  std::string part;         // "5160"
  std::string description;  // "Address Labels"
  std::string paper;        // "US-Letter", "A4", or "Other"
  double page_width = 0, page_height = 0;
  double label_width = 0, label_height = 0;
  double margin = 0;  // kept clear on every side inside a label
  std::vector<LabelOrigin> origins;

  std::string Name() const { return brand.empty() ? part : brand + " " + part; }
  int PerSheet() const { return static_cast<int>(origins.size()); }
};

// A length as gLabels writes it: a number with "in", "mm", "cm" or "pt", or a bare number of
// points. nullopt when it is not one.
std::optional<double> ParseLength(std::string_view text);

// Adds nx * ny origins (x0 + i dx, y0 + j dy) and keeps the origins in filling order.
void AddLayout(LabelTemplate& t, int nx, int ny, double x0, double y0, double dx, double dy);

// The sheets that work with no template files at all: Avery 5160, 5161, 5163, L7160, L7163.
std::vector<LabelTemplate> BuiltInTemplates();

// A name reduced for matching: letters and digits only, lower case ("Avery 5160", "avery-5160"
// and "AVERY5160" all give "avery5160").
std::string MatchKey(std::string_view name);

}  // namespace qb
