/*
 * Builds the shape bar as one row, left to right: the colour label and swatches, the X and Y size
 * boxes, one button per shape, then a stretch. Each control only forwards to its public callback
 * and does nothing while that callback is unset. The bar keeps no state of its own beyond its
 * widgets; shape_button finds buttons again through their object names.
 */
#include "app/pages/pdf/editor/shape_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/pages/pdf/editor/action_spin_box.h"
#include "app/pages/pdf/editor/bar_kit.h"

namespace velmora {

ShapeBar::ShapeBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("pdf_shape_bar"));
    auto* row = start_bar(this);
    row->addSpacing(10);
    row->addWidget(bar_label(QStringLiteral("Warna"), this));
    row->addSpacing(4);
    swatches_ = std::make_unique<ColourSwatches>(this, row, SHAPE_COLOUR, [this](const QString& colour) {
        if (on_colour) {
            on_colour(colour);
        }
    });
    row->addSpacing(8);

    // Captures row by reference, so it is only usable while the constructor runs; the object name
    // comes from the label, giving "shape_size_x" and "shape_size_y".
    auto size_box = [&](const char* label, const char* name, int before, int value) {
        row->addSpacing(before);
        row->addWidget(bar_label(QLatin1String(label), this));
        row->addSpacing(2);
        // The box may show a size below the arrows' 8 (a horizontal line is 1 high).
        auto* box = new ActionSpinBox(1, 8, 2000, this);
        box->setObjectName(QStringLiteral("shape_size_") + QString::fromLatin1(label).toLower());
        box->setValue(value);
        box->setAccessibleName(QLatin1String(name));
        set_width_in_characters(box, 6);
        box->on_action = [this] {
            if (on_size) {
                on_size();
            }
        };
        row->addWidget(box);
        return box;
    };
    // The X box starts at 100 and the Y box at 60, with gaps of 12 and 8 before their labels.
    size_x = size_box("X", "Shape width", 12, 100);
    size_y = size_box("Y", "Shape height", 8, 60);

    struct Shape {
        const char* kind;
        const char* glyph;
        const char* name;
    };
    const Shape shapes[] = {{"line", "╱", "Line"},
                            {"rect", "□", "Rectangle"},
                            {"circle", "○", "Circle"},
                            {"smile", "☺", "Smiley"}};
    for (auto [kind, glyph, shape_name] : shapes) {
        row->addSpacing(4);
        auto* button = new QPushButton(QString::fromUtf8(glyph), this);
        // "shape_" plus the kind, e.g. "shape_rect", is the name shape_button looks up.
        button->setObjectName(QStringLiteral("shape_") + QLatin1String(kind));
        button->setAccessibleName(QLatin1String(shape_name));
        button->setToolTip(QLatin1String(shape_name));
        // Room for about three average characters plus 16 px, so every one-glyph button gets the
        // same minimum width.
        button->setMinimumWidth(QFontMetrics(button->font()).averageCharWidth() * 3 + 16);
        // The lambda captures its own QString of the kind and passes it to on_shape on each click.
        QString name = QLatin1String(kind);
        connect(button, &QPushButton::clicked, this, [this, name] {
            if (on_shape) {
                on_shape(name);
            }
        });
        row->addWidget(button);
    }
    row->addStretch(1);
}

ShapeBar::~ShapeBar() = default;

void ShapeBar::show_size(int width, int height) {
    size_x->setValue(width);
    size_y->setValue(height);
}

// Returns null when no child has that name, e.g. for a kind other than the four built above.
QPushButton* ShapeBar::shape_button(const QString& kind) const {
    return findChild<QPushButton*>(QStringLiteral("shape_") + kind);
}

}  // namespace velmora
