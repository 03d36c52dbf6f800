/*
 * Checks only the text after the last dot, so "report.v2" stays unchanged.
 */
#include "app/pages/pdf/pdf_extension.h"

#include <QFileInfo>

namespace velmora {

QString with_pdf_extension(const QString& path) {
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".pdf") : path;
}

}  // namespace velmora
