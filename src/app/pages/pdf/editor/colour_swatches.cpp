/*
 * Builds one flat button per colour in SWATCH_COLOURS into a given row. Each button stores its
 * colour as a property and calls back with it when pressed. mark restyles every button so that
 * only the chosen colour gets the sunken dark border, and swatch finds a button by that property.
 */
#include "app/pages/pdf/editor/colour_swatches.h"

#include <QFontMetrics>

namespace velmora {
namespace {

// What a swatch is called for assistive technology and in its tooltip.
QString swatch_name(const QString& colour) {
    static const std::pair<const char*, const char*> names[] = {
        {"#111827", "Black"}, {"#dc2626", "Red"},    {"#2563eb", "Blue"},
        {"#16a34a", "Green"}, {"#fbbf24", "Yellow"}, {"#ffffff", "White"},
    };
    for (const auto& [value, name] : names) {
        if (colour == QLatin1String(value)) {
            return QLatin1String(name);
        }
    }
    // A colour not in the table is named by its own string.
    return colour;
}

// Unchosen swatches get a solid border in the bar background; the pressed rule keeps the fill
// unchanged while the button is held.
QString swatch_style(const QString& colour, bool chosen) {
    // The 1-pixel border in the swatch's own shade, the 1-pixel ring dark when chosen.
    return QStringLiteral(
               "QPushButton { background: %1; border: 1px %2 %3; outline: 0;"
               " margin: 0; padding: 0; }"
               "QPushButton:pressed { background: %1; }")
        .arg(colour, chosen ? QStringLiteral("inset") : QStringLiteral("solid"),
             chosen ? QStringLiteral("#30343b") : QLatin1String(BAR_BACKGROUND));
}

}  // namespace

ColourSwatches::ColourSwatches(QWidget* parent, QHBoxLayout* row, const QString& chosen,
                               std::function<void(const QString&)> on_choose)
    : chosen_(chosen) {
    for (int i = 0; i < SWATCH_COLOURS.size(); ++i) {
        const QString& colour = SWATCH_COLOURS[i];
        auto* button = new QPushButton(parent);
        // From "#dc2626" the name is "swatch_dc2626".
        button->setObjectName(QStringLiteral("swatch_") + colour.mid(1));
        button->setProperty("colour", colour);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(swatch_name(colour));
        button->setToolTip(swatch_name(colour));
        QFontMetrics metrics(button->font());
        // With an average character width of 6 and a height of 14, this gives 18 by 18.
        button->setFixedSize(metrics.averageCharWidth() * 2 + 6, metrics.height() + 4);
        // Using the button as context drops the connection along with the button.
        QObject::connect(button, &QPushButton::clicked, button, [on_choose, colour] { on_choose(colour); });
        if (i > 0) {
            row->addSpacing(2);
        }
        row->addWidget(button);
        buttons_.push_back(button);
    }
    // Styles the new buttons, which have no style sheet yet.
    mark(chosen);
}

void ColourSwatches::mark(const QString& colour) {
    // A colour outside the list is still kept as chosen_, but it marks no button.
    chosen_ = colour;
    for (QPushButton* button : buttons_) {
        QString own = button->property("colour").toString();
        button->setStyleSheet(swatch_style(own, own == colour));
        button->setProperty("chosen", own == colour);
    }
}

QPushButton* ColourSwatches::swatch(const QString& colour) const {
    for (QPushButton* button : buttons_) {
        if (button->property("colour").toString() == colour) {
            return button;
        }
    }
    return nullptr;
}

}  // namespace velmora
