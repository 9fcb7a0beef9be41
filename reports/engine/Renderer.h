#pragma once

#include "reports/engine/Paginator.h"
#include "reports/engine/Printing.h"

#include <QFont>

#include <memory>

namespace reports {

// The Qt font of a layout font (Windows faces resolve through installFontSubstitutes()).
QFont qtFont(const FontSpec &spec);

// Draws the pages of a laid-out report: millimetres become device units of the target, so
// the same document prints alike on a 1200 dpi PDF, a 600 dpi printer or the preview. A text
// wider than its box is cut short with an ellipsis rather than running into the next column.
void renderDocument(const Document &doc, printing::PrintTarget &target);

// A print job for the document; the job shares the document, so it stays valid after the
// caller's copy is gone.
printing::Job makeJob(std::shared_ptr<const Document> doc);

} // namespace reports
