// TemplateCatalog: the label sheets a user can name. Read from gLabels' template files
// (glabels-data installs them in /usr/share/libglabels-3.0/templates; QB_LABEL_TEMPLATES names
// another folder), with the built-in sheets added where the files lack them, so that Avery
// 5160, 5161, 5163, L7160 and L7163 work on any machine.
//
// The files read (XML, one <Glabels-templates> per file; lengths as ParseLength takes them):
//
// | element                 | attributes used                                   |
// |-------------------------|---------------------------------------------------|
// | Paper-size (paper-sizes.xml) | id, width, height                            |
// | Template                | brand, part, size (a paper id or "Other" with width and height), _description, equiv (a part of the same brand whose sheet this one shares) |
// | Label-rectangle         | width, height                                     |
// | Label-ellipse           | width, height                                     |
// | Label-round, Label-cd   | radius (the label is its bounding square)         |
// | Markup-margin           | size (default: none kept clear)                   |
// | Layout                  | nx, ny, x0, y0, dx, dy (several per label allowed) |
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/label_template.h"

namespace qb {

inline constexpr const char* kGlabelsTemplateDir = "/usr/share/libglabels-3.0/templates";

class TemplateCatalog {
 public:
  // The templates of `dir` (its *.xml files) and the built-in ones; a missing folder or an
  // unreadable file leaves just what could be read.
  static TemplateCatalog Load(const std::string& dir);
  // As Load, from QB_LABEL_TEMPLATES or else the gLabels folder.
  static TemplateCatalog LoadDefault();

  // The template of a product name: "Avery 5160", "avery-5160", or the part alone ("L7163",
  // "5160"); case, spaces and punctuation do not count. The first of several wins.
  std::optional<LabelTemplate> Find(std::string_view name) const;
  // The templates whose name or description holds `text` (every one for an empty text).
  std::vector<LabelTemplate> List(std::string_view text) const;
  const std::vector<LabelTemplate>& all() const { return templates_; }

 private:
  std::vector<LabelTemplate> templates_;
};

}  // namespace qb
