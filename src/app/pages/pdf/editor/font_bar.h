#pragma once
// The font bar: family, size, bold, italic, underline and the text colour for the editor's texts.
// Every change the user makes runs `on_style`; a swatch runs `on_colour` with its colour.

#include <QFrame>
#include <QString>
#include <functional>
#include <memory>

#include "app/pages/pdf/editor/colour_swatches.h"
#include "app/pages/pdf/editor/editor_item.h"

class QCheckBox;
class QComboBox;

namespace velmora {

class ActionSpinBox;

class FontBar : public QFrame {
  public:
    explicit FontBar(QWidget* parent);
    ~FontBar() override;

    // The bar's settings as a font, and its colour.
    TextFont font() const;
    QString font_color() const { return swatches_->chosen(); }
    void mark_colour(const QString& colour) { swatches_->mark(colour); }

    std::function<void()> on_style;
    std::function<void(const QString&)> on_colour;

    QComboBox* family = nullptr;
    ActionSpinBox* size = nullptr;
    QCheckBox* bold = nullptr;
    QCheckBox* italic = nullptr;
    QCheckBox* underline = nullptr;
    QPushButton* swatch(const QString& colour) const { return swatches_->swatch(colour); }

  private:
    void style_changed();
    std::unique_ptr<ColourSwatches> swatches_;
};

}  // namespace velmora
