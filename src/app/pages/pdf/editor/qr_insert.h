#pragma once
// QR codes for the PDF editor: the text made from the form, and each code's own picture file.

#include <QString>
#include <QStringList>

namespace velmora {

// The sizes the form offers, the edge length in pixels before the space.
inline const QStringList QR_SIZES = {QStringLiteral("60 px"), QStringLiteral("65 px"),
                                     QStringLiteral("70 px"), QStringLiteral("75 px")};
inline const QString DEFAULT_QR_SIZE = QStringLiteral("65 px");

// "Nama: {name}\nWaktu: {time}", both without surrounding white space.
QString qr_text(const QString& name, const QString& time);

// The edge length of a size choice ("65 px" gives 65); 0 when it is none.
int qr_side(const QString& choice);

// Writes the code of `text` as a `side` x `side` PNG to a new file of its own in the program's
// private temporary folder (earlier codes' files are never replaced) and returns its path.
// Throws std::exception.
QString write_qr_png(const QString& text, int side);

}  // namespace velmora
