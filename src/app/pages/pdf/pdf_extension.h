#pragma once
// The save dialogs' default extension for PDF files.

#include <QString>

namespace velmora {

// A name without an extension gets ".pdf"; any other name stays as it is.
QString with_pdf_extension(const QString& path);

}  // namespace velmora
