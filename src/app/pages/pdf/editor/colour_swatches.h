#pragma once
// The six colour swatches of the font bar and the shape bar: small flat buttons filled with their
// colour; the chosen one is sunken with a dark ring.

#include <QHBoxLayout>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace velmora {

inline const QStringList SWATCH_COLOURS = {QStringLiteral("#111827"), QStringLiteral("#dc2626"),
                                           QStringLiteral("#2563eb"), QStringLiteral("#16a34a"),
                                           QStringLiteral("#fbbf24"), QStringLiteral("#ffffff")};
// The bars' background.
inline constexpr const char* BAR_BACKGROUND = "#f7f7fa";

class ColourSwatches {
  public:
    // Adds the swatches to `row`, 2 apart, with `chosen` marked; a press calls `on_choose`.
    ColourSwatches(QWidget* parent, QHBoxLayout* row, const QString& chosen,
                   std::function<void(const QString&)> on_choose);
    void mark(const QString& colour);
    QString chosen() const { return chosen_; }
    QPushButton* swatch(const QString& colour) const;

  private:
    std::vector<QPushButton*> buttons_;
    QString chosen_;
};

}  // namespace velmora
