#include "pdf/pdf_document.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <utility>

namespace qb {

struct PdfDocument::Impl {
  PdfSink sink;
  bool write_failed = false;
  bool finished = false;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoFontMap* fonts = nullptr;
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;

  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<Impl*>(closure);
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
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  }
};

PdfDocument::PdfDocument(PdfSink sink, double width, double height) : impl_(std::make_unique<Impl>()) {
  impl_->sink = std::move(sink);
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
  impl_->SetFont(text, size, face);
  cairo_move_to(impl_->cr, x, y);
  pango_cairo_show_layout(impl_->cr, impl_->layout);
}

TextSize PdfDocument::Measure(std::string_view text, double size, Face face) {
  impl_->SetFont(text, size, face);
  PangoRectangle logical;
  pango_layout_get_extents(impl_->layout, nullptr, &logical);
  return {static_cast<double>(logical.width) / PANGO_SCALE,
          static_cast<double>(logical.height) / PANGO_SCALE};
}

void PdfDocument::Rule(double x1, double x2, double y) {
  cairo_set_line_width(impl_->cr, 0.5);
  cairo_move_to(impl_->cr, x1, y);
  cairo_line_to(impl_->cr, x2, y);
  cairo_stroke(impl_->cr);
}

void PdfDocument::NextPage(double width, double height) {
  cairo_show_page(impl_->cr);
  cairo_pdf_surface_set_size(impl_->surface, width, height);
}

bool PdfDocument::Finish() {
  if (impl_->finished) return !impl_->write_failed;
  impl_->finished = true;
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
