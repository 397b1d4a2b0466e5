#include "pdf/pdf_document.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qb {
namespace {

// Words kept shaped; past this many the cache starts again, so that memory stays bounded
// whatever the number of lines.
constexpr std::size_t kMostWords = 1 << 14;

// A word (see WordEnd) shaped on its own.
struct ShapedWord {
  PangoItem* item = nullptr;  // its analysis: font, script, level
  PangoGlyphString* glyphs = nullptr;
  int width = 0;              // logical, in pango units
  int ascent = 0, height = 0;
  bool inked = false;         // some glyph leaves ink (a space does not)
  bool plain = false;         // one run, left to right, no attributes: a piece of a line

  ShapedWord() = default;
  ShapedWord(const ShapedWord&) = delete;
  ShapedWord& operator=(const ShapedWord&) = delete;
  ~ShapedWord() {
    if (glyphs != nullptr) pango_glyph_string_free(glyphs);
    if (item != nullptr) pango_item_free(item);
  }
};

bool StrongScript(PangoScript s) { return s != PANGO_SCRIPT_COMMON && s != PANGO_SCRIPT_INHERITED; }

struct WordHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the word from `at` ends: a space and a digit are words of their own (the font kerns
// neither with its neighbours), every other run of characters is one.
std::size_t WordEnd(std::string_view text, std::size_t at) {
  if (text[at] == ' ' || IsDigit(text[at])) return at + 1;
  while (at < text.size() && text[at] != ' ' && !IsDigit(text[at])) ++at;
  return at;
}

}  // namespace

struct PdfDocument::Impl {
  PdfSink sink;
  Settings settings;
  bool write_failed = false;
  bool finished = false;
  double page_width = 0, page_height = 0;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoFontMap* fonts = nullptr;
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  // The words shaped, by font and size.
  struct Font {
    Face face;
    double size;
    std::unordered_map<std::string, ShapedWord, WordHash, std::equal_to<>> words;
  };
  std::vector<Font> shaped;
  std::size_t shaped_words = 0;
  // Lines drawn and not yet handed to cairo, all in one font.
  PangoFont* batch_font = nullptr;
  std::vector<cairo_glyph_t> batch_glyphs;
  std::vector<cairo_text_cluster_t> batch_clusters;
  std::string batch_text;
  // The words of the line last shaped, with where each begins in it.
  std::vector<std::pair<const ShapedWord*, std::size_t>> line;

  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<Impl*>(closure);
    // After one failure the sink is not called again, so it never receives bytes with a gap before
    // them.
    if (self->write_failed ||
        !self->sink(std::string_view(reinterpret_cast<const char*>(data), length))) {
      self->write_failed = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  void SetFont(std::string_view text, double size, Face face) {
    const char* family = face == Face::kMono ? "DejaVu Sans Mono" : "DejaVu Sans";
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family);
    pango_font_description_set_weight(font, face == Face::kSansBold ? PANGO_WEIGHT_BOLD
                                                                    : PANGO_WEIGHT_NORMAL);
    // An absolute size is taken in the surface's own units, here points, with no scaling by screen
    // resolution. Pango counts in 1/PANGO_SCALE of a unit.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // The layout keeps its own copy of the description, so this one can go.
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  }

  // The words of one font and size, the one last used first.
  Font& FontOf(double size, Face face) {
    auto it = shaped.begin();
    while (it != shaped.end() && !(it->size == size && it->face == face)) ++it;
    if (it == shaped.end()) {
      shaped.insert(shaped.begin(), Font{face, size, {}});
    } else if (it != shaped.begin()) {
      std::rotate(shaped.begin(), it, it + 1);
    }
    return shaped.front();
  }

  const ShapedWord& Word(Font& font, std::string_view word) {
    if (auto found = font.words.find(word); found != font.words.end()) return found->second;
    ShapedWord& w = font.words.try_emplace(std::string(word)).first->second;
    ++shaped_words;
    SetFont(word, font.size, font.face);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    w.inked = ink.width > 0 && ink.height > 0;
    w.width = logical.width;
    w.height = logical.height;
    w.ascent = pango_layout_get_baseline(layout);
    if (pango_layout_get_line_count(layout) != 1) return w;
    PangoLayoutLine* l = pango_layout_get_line_readonly(layout, 0);
    if (l->runs == nullptr || l->runs->next != nullptr) return w;
    const auto* run = static_cast<const PangoGlyphItem*>(l->runs->data);
    if (run->item->analysis.extra_attrs != nullptr || run->item->analysis.level % 2 != 0 ||
        run->y_offset != 0 || run->start_x_offset != 0 || run->end_x_offset != 0 ||
        run->item->offset != 0 || run->item->length != static_cast<int>(word.size()) || logical.x != 0)
      return w;
    // Glyphs a layout draws as they are: none moved up or down, none left out (an empty
    // glyph) or drawn as a box (a character the font lacks).
    for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
      const PangoGlyphInfo& g = run->glyphs->glyphs[i];
      if (g.geometry.y_offset != 0 || g.glyph == PANGO_GLYPH_EMPTY || (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0)
        return w;
    }
    w.item = pango_item_copy(run->item);
    w.glyphs = pango_glyph_string_copy(run->glyphs);
    w.plain = true;
    return w;
  }

  // The line in words, each shaped; false when it must be laid out whole: a character below
  // the space, not UTF-8, a word that is not plain, two fonts, two scripts, or more than one
  // height.
  bool ShapeLine(std::string_view text, double size, Face face) {
    line.clear();
    if (!settings.word_cache || text.empty()) return false;
    for (char c : text)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
    if (shaped_words > kMostWords) {
      Flush();  // the lines held keep their font through the words
      shaped.clear();
      shaped_words = 0;
    }
    Font& shaped_font = FontOf(size, face);
    PangoFont* font = nullptr;
    PangoScript script = PANGO_SCRIPT_COMMON;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = WordEnd(text, at);
      const ShapedWord& w = Word(shaped_font, text.substr(at, end - at));
      if (!w.plain) return false;
      const PangoAnalysis& a = w.item->analysis;
      if (font == nullptr) font = a.font;
      if (a.font != font) return false;
      if (StrongScript(static_cast<PangoScript>(a.script))) {
        if (StrongScript(script) && script != a.script) return false;
        script = static_cast<PangoScript>(a.script);
      }
      if (!line.empty() && (w.height != line.front().first->height || w.ascent != line.front().first->ascent))
        return false;
      line.emplace_back(&w, at);
      at = end;
    }
    return true;
  }

  // True when the line shaped by ShapeLine, its top left corner at (x, y), may be drawn with
  // others in one call: cairo draws such a call whole, where it leaves out a line of blanks
  // or one off the page when the line is a call of its own.
  bool Batchable(double x, double y) const {
    if (std::none_of(line.begin(), line.end(), [](const auto& word) { return word.first->inked; })) return false;
    int width = 0;
    for (const auto& [w, at] : line) width += w->width;
    const double height = static_cast<double>(line.front().first->height) / PANGO_SCALE;
    return x >= 0 && y >= 0 && x + static_cast<double>(width) / PANGO_SCALE <= page_width &&
           y + height <= page_height;
  }

  // The line shaped by ShapeLine drawn with its top left corner at (x, y): its glyphs placed
  // as a layout of the line places them (from the point (x, y) as cairo keeps it, each its
  // baseline's ascent down, the advances summed in pango units), one cluster per character
  // or ligature; held with the lines before it in the same font until Flush.
  void DrawLine(double x, double y, std::string_view text) {
    PangoFont* font = line.front().first->item->analysis.font;
    if (font != batch_font) Flush();
    batch_font = font;
    cairo_move_to(cr, x, y);
    double base_x = 0, base_y = 0;
    cairo_get_current_point(cr, &base_x, &base_y);
    base_y += static_cast<double>(line.front().first->ascent) / PANGO_SCALE;
    int x_position = 0;
    for (const auto& [w, at] : line) {
      const PangoGlyphString* g = w->glyphs;
      const int word_bytes = static_cast<int>(WordEnd(text, at) - at);
      for (int i = 0; i < g->num_glyphs; ++i) {
        const PangoGlyphInfo& gi = g->glyphs[i];
        batch_glyphs.push_back(
            {gi.glyph, base_x + static_cast<double>(x_position + gi.geometry.x_offset) / PANGO_SCALE, base_y});
        x_position += gi.geometry.width;
        // A cluster's bytes run to the next cluster's start, the last one's to the word's end.
        if (i == 0 || g->log_clusters[i] != g->log_clusters[i - 1]) {
          int next = i + 1;
          while (next < g->num_glyphs && g->log_clusters[next] == g->log_clusters[i]) ++next;
          const int end = next < g->num_glyphs ? g->log_clusters[next] : word_bytes;
          batch_clusters.push_back({end - g->log_clusters[i], 0});
        }
        ++batch_clusters.back().num_glyphs;
      }
    }
    batch_text.append(text);
  }

  // The lines held drawn, in one call, as a layout draws its runs.
  void Flush() {
    if (batch_glyphs.empty()) return;
    cairo_save(cr);
    cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(batch_font)));
    cairo_show_text_glyphs(cr, batch_text.data(), static_cast<int>(batch_text.size()), batch_glyphs.data(),
                           static_cast<int>(batch_glyphs.size()), batch_clusters.data(),
                           static_cast<int>(batch_clusters.size()), cairo_text_cluster_flags_t(0));
    cairo_restore(cr);
    batch_glyphs.clear();
    batch_clusters.clear();
    batch_text.clear();
  }
};

PdfDocument::PdfDocument(PdfSink sink, double width, double height, Settings settings)
    : impl_(std::make_unique<Impl>()) {
  impl_->sink = std::move(sink);
  impl_->settings = settings;
  impl_->page_width = width;
  impl_->page_height = height;
  impl_->surface = cairo_pdf_surface_create_for_stream(&Impl::Write, impl_.get(), width, height);
  cairo_pdf_surface_set_metadata(impl_->surface, CAIRO_PDF_METADATA_CREATOR, "Quillonderbrook");
  impl_->cr = cairo_create(impl_->surface);
  // A font map of the document's own rather than pango's shared one, so that the fonts it
  // loads are released with the document.
  impl_->fonts = pango_cairo_font_map_new();
  impl_->context = pango_font_map_create_context(impl_->fonts);
  pango_cairo_update_context(impl_->cr, impl_->context);
  impl_->layout = pango_layout_new(impl_->context);
  // Text is measured and placed as it will print, not fitted to a screen's pixel grid.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(pango_layout_get_context(impl_->layout), options);
  pango_context_set_round_glyph_positions(pango_layout_get_context(impl_->layout), FALSE);
  cairo_font_options_destroy(options);
  pango_layout_context_changed(impl_->layout);
  cairo_set_source_rgb(impl_->cr, 0, 0, 0);
}

PdfDocument::~PdfDocument() { Finish(); }

void PdfDocument::Text(double x, double y, std::string_view text, double size, Face face) {
  if (impl_->ShapeLine(text, size, face) && impl_->Batchable(x, y)) {
    impl_->DrawLine(x, y, text);
    return;
  }
  impl_->Flush();
  impl_->SetFont(text, size, face);
  cairo_move_to(impl_->cr, x, y);
  pango_cairo_show_layout(impl_->cr, impl_->layout);
}

TextSize PdfDocument::Measure(std::string_view text, double size, Face face) {
  if (impl_->ShapeLine(text, size, face)) {
    int width = 0;
    for (const auto& [w, at] : impl_->line) width += w->width;
    return {static_cast<double>(width) / PANGO_SCALE,
            static_cast<double>(impl_->line.front().first->height) / PANGO_SCALE};
  }
  impl_->SetFont(text, size, face);
  PangoRectangle logical;
  pango_layout_get_extents(impl_->layout, nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE,
          static_cast<double>(logical.height) / PANGO_SCALE};
}

void PdfDocument::Rule(double x1, double x2, double y) {
  impl_->Flush();
  cairo_set_line_width(impl_->cr, 0.5);
  cairo_move_to(impl_->cr, x1, y);
  cairo_line_to(impl_->cr, x2, y);
  cairo_stroke(impl_->cr);
}

void PdfDocument::NextPage(double width, double height) {
  impl_->Flush();
  cairo_show_page(impl_->cr);
  cairo_pdf_surface_set_size(impl_->surface, width, height);
  impl_->page_width = width;
  impl_->page_height = height;
}

bool PdfDocument::Finish() {
  if (impl_->finished) return !impl_->write_failed;
  impl_->finished = true;
  impl_->Flush();
  impl_->shaped.clear();
  g_object_unref(impl_->layout);
  g_object_unref(impl_->context);
  g_object_unref(impl_->fonts);
  cairo_destroy(impl_->cr);
  cairo_surface_finish(impl_->surface);
  const bool ok = cairo_surface_status(impl_->surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(impl_->surface);
  return ok && !impl_->write_failed;
}

}  // namespace qb
