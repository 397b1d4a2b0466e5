/*
 * Builds a list of label templates from the XML files of a folder and answers lookups on it. Load
 * works in stages: paper sizes, then the template files in name order, then the built-in sheets
 * whose names are still unknown. Within a file, ReadTemplates first takes the sheets that carry
 * their own geometry and then resolves those that refer to another part. Find and List compare
 * through MatchKey, walk the list in the order it was filled and return copies.
 */
#include "pdf/template_catalog.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

namespace qb {
namespace {

struct Paper {
  double width = 0, height = 0;
};

// A missing attribute and an empty one both come back as an empty string. xmlGetProp hands over a
// copy, freed here once the string is made.
std::string Attr(xmlNode* node, const char* name) {
  xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (v == nullptr) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

// A missing or unparsable length becomes 0; the size checks in ReadLabel and ReadTemplates then
// reject the template, while a margin or an offset simply stays 0.
double Length(xmlNode* node, const char* name) { return ParseLength(Attr(node, name)).value_or(0); }

bool Is(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

xmlDoc* ReadXml(const std::filesystem::path& path) {
  // No network, no messages on the terminal: a broken file is simply left out.
  xmlDoc* doc = xmlReadFile(path.c_str(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // Callers go straight to the root's children, so a document without a root is freed and reported
  // as null. A document that is returned is the caller's to free.
  if (doc != nullptr && xmlDocGetRootElement(doc) == nullptr) {
    xmlFreeDoc(doc);
    return nullptr;
  }
  return doc;
}

void ReadPapers(const std::filesystem::path& path, std::map<std::string, Paper>& papers) {
  xmlDoc* doc = ReadXml(path);
  if (doc == nullptr) return;
  for (xmlNode* n = xmlDocGetRootElement(doc)->children; n != nullptr; n = n->next)
    if (Is(n, "Paper-size")) papers[Attr(n, "id")] = {Length(n, "width"), Length(n, "height")};
  xmlFreeDoc(doc);
}

// Fills the label geometry of t from a Template element; false when it has no usable label.
bool ReadLabel(xmlNode* tmpl, LabelTemplate& t) {
  // The first label shape found settles the result, good or bad; children of other kinds are
  // passed over.
  for (xmlNode* l = tmpl->children; l != nullptr; l = l->next) {
    if (Is(l, "Label-rectangle") || Is(l, "Label-ellipse")) {
      t.label_width = Length(l, "width");
      t.label_height = Length(l, "height");
    } else if (Is(l, "Label-round") || Is(l, "Label-cd")) {
      // A radius of 72 gives a label of 144 x 144.
      t.label_width = t.label_height = 2 * Length(l, "radius");
    } else {
      continue;
    }
    for (xmlNode* c = l->children; c != nullptr; c = c->next) {
      if (Is(c, "Markup-margin")) {
        t.margin = Length(c, "size");
      } else if (Is(c, "Layout")) {
        // atoi gives 0 for a missing or non-numeric count, which skips the layout; 3 by 10 passes
        // as 30 positions.
        const int nx = std::atoi(Attr(c, "nx").c_str()), ny = std::atoi(Attr(c, "ny").c_str());
        if (nx > 0 && ny > 0 && nx * ny <= 10000)
          AddLayout(t, nx, ny, Length(c, "x0"), Length(c, "y0"), Length(c, "dx"), Length(c, "dy"));
      }
    }
    return t.label_width > 0 && t.label_height > 0 && !t.origins.empty();
  }
  return false;
}

void ReadTemplates(const std::filesystem::path& path, const std::map<std::string, Paper>& papers,
                   std::vector<LabelTemplate>& out) {
  xmlDoc* doc = ReadXml(path);
  if (doc == nullptr) return;
  std::vector<std::pair<LabelTemplate, std::string>> equivalents;  // a template and the part it copies
  for (xmlNode* n = xmlDocGetRootElement(doc)->children; n != nullptr; n = n->next) {
    if (!Is(n, "Template")) continue;
    LabelTemplate t;
    t.brand = Attr(n, "brand");
    t.part = Attr(n, "part");
    t.description = Attr(n, "_description");
    if (t.description.empty()) t.description = Attr(n, "description");
    if (t.part.empty()) continue;
    // Set aside until the loop ends, since the part it names may stand further down the file.
    if (const std::string equiv = Attr(n, "equiv"); !equiv.empty()) {
      equivalents.emplace_back(std::move(t), equiv);
      continue;
    }
    t.paper = Attr(n, "size");
    // A size that papers does not hold falls back to the template's own width and height.
    if (auto p = papers.find(t.paper); p != papers.end()) {
      t.page_width = p->second.width;
      t.page_height = p->second.height;
    } else {
      t.page_width = Length(n, "width");
      t.page_height = Length(n, "height");
    }
    if (t.page_width <= 0 || t.page_height <= 0 || !ReadLabel(n, t)) continue;
    out.push_back(std::move(t));
  }
  for (const auto& entry : equivalents) {
    const LabelTemplate& t = entry.first;
    const std::string& equiv = entry.second;
    // The search covers sheets from files read earlier and copies made by this loop, so either can
    // serve as a base.
    const auto base = std::find_if(out.begin(), out.end(), [&](const LabelTemplate& b) {
      return b.brand == t.brand && b.part == equiv;
    });
    if (base == out.end()) continue;
    // Copied before push_back, which may reallocate out and invalidate base.
    LabelTemplate copy = *base;
    copy.part = t.part;
    if (!t.description.empty()) copy.description = t.description;
    out.push_back(std::move(copy));
  }
  xmlFreeDoc(doc);
}

}  // namespace

TemplateCatalog TemplateCatalog::Load(const std::string& dir) {
  TemplateCatalog catalog;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // With ec passed, a folder that cannot be opened gives an empty range instead of an exception,
  // and the built-in sheets are still added.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".xml") files.push_back(entry.path());
  // Directory order is unspecified; sorting keeps the first match in Find the same from run to
  // run.
  std::sort(files.begin(), files.end());
  std::map<std::string, Paper> papers;
  // Papers need a pass of their own, because a file that sorts before paper-sizes.xml may refer to
  // its sizes.
  for (const auto& f : files)
    if (f.filename() == "paper-sizes.xml") ReadPapers(f, papers);
  for (const auto& f : files) {
    const std::string name = f.filename().string();
    if (name == "paper-sizes.xml" || name == "categories.xml" || name == "vendors.xml") continue;
    ReadTemplates(f, papers, catalog.templates_);
  }
  for (LabelTemplate& b : BuiltInTemplates()) {
    // A sheet from the files takes precedence over a built-in one whose name gives the same key.
    const std::string key = MatchKey(b.Name());
    const bool known = std::any_of(catalog.templates_.begin(), catalog.templates_.end(),
                                   [&](const LabelTemplate& t) { return MatchKey(t.Name()) == key; });
    if (!known) catalog.templates_.push_back(std::move(b));
  }
  return catalog;
}

TemplateCatalog TemplateCatalog::LoadDefault() {
  const char* dir = std::getenv("QB_LABEL_TEMPLATES");
  // A variable that is set but empty counts as unset.
  return Load(dir != nullptr && *dir != '\0' ? dir : kGlabelsTemplateDir);
}

std::optional<LabelTemplate> TemplateCatalog::Find(std::string_view name) const {
  const std::string key = MatchKey(name);
  if (key.empty()) return std::nullopt;
  // Full names are tried through the whole list first, so a match on the part alone cannot hide a
  // full match further down.
  for (const LabelTemplate& t : templates_)
    if (MatchKey(t.Name()) == key) return t;
  for (const LabelTemplate& t : templates_)
    if (MatchKey(t.part) == key) return t;
  return std::nullopt;
}

std::vector<LabelTemplate> TemplateCatalog::List(std::string_view text) const {
  const std::string key = MatchKey(text);
  std::vector<LabelTemplate> found;
  // An empty key is found at position 0 of any string, which is how an empty text lists the whole
  // catalog.
  for (const LabelTemplate& t : templates_)
    if (MatchKey(t.Name() + " " + t.description).find(key) != std::string::npos) found.push_back(t);
  return found;
}

}  // namespace qb
