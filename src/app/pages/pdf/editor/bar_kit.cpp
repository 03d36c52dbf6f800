/*
 * Helpers that give a bar its background style and a row without spacing, make plain-text labels
 * and size fields by digit count.
 */
#include "app/pages/pdf/editor/bar_kit.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

#include "app/pages/pdf/editor/colour_swatches.h"

namespace velmora {

QHBoxLayout* start_bar(QWidget* bar) {
    bar->setAutoFillBackground(true);
    // The selector uses the bar's object name, so the name must be set before the call.
    bar->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; } QLabel { background: %2; color: #30343b; }"
                       " QCheckBox { background: %2; }")
            .arg(bar->objectName(), QLatin1String(BAR_BACKGROUND)));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(0);
    return row;
}

QLabel* bar_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void set_width_in_characters(QWidget* field, int characters) {
    // With a digit 7 pixels wide and 4 characters: 7*4 + 36 = 64 pixels.
    QFontMetrics metrics(field->font());
    // The digits, the arrows and the frame.
    field->setFixedWidth(metrics.horizontalAdvance(QLatin1Char('0')) * characters + 36);
}

}  // namespace velmora
