#pragma once
// The shape bar: the shape colour, the typed size X and Y of the active item, and the four shapes.
// A swatch runs `on_colour`, the X and Y arrows and Return run `on_size`, a shape button runs
// `on_shape` with "line", "rect", "circle" or "smile".

#include <QFrame>
#include <QString>
#include <functional>
#include <memory>

#include "app/pages/pdf/editor/colour_swatches.h"

class QPushButton;

namespace velmora {

class ActionSpinBox;

inline const QString SHAPE_COLOUR = QStringLiteral("#16a34a");

class ShapeBar : public QFrame {
  public:
    explicit ShapeBar(QWidget* parent);
    ~ShapeBar() override;

    QString shape_color() const { return swatches_->chosen(); }
    void mark_colour(const QString& colour) { swatches_->mark(colour); }
    // Shows a size in the X and Y boxes.
    void show_size(int width, int height);

    std::function<void(const QString&)> on_colour;
    std::function<void()> on_size;
    std::function<void(const QString&)> on_shape;

    ActionSpinBox* size_x = nullptr;
    ActionSpinBox* size_y = nullptr;
    QPushButton* shape_button(const QString& kind) const;
    QPushButton* swatch(const QString& colour) const { return swatches_->swatch(colour); }

  private:
    std::unique_ptr<ColourSwatches> swatches_;
};

}  // namespace velmora
