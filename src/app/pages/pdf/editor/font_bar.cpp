/*
 * Builds the font bar's single row: a family combo box, a size spin box, three style check boxes,
 * and the colour swatches. Every control change is routed into two callbacks. Choosing a family,
 * acting on the size, and toggling any check box all go through style_changed, which runs on_style
 * when it is set. A swatch click runs on_colour. font() reads the controls back at call time, so
 * the owner pulls the current settings inside its callback.
 */
#include "app/pages/pdf/editor/font_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "app/pages/pdf/editor/action_spin_box.h"
#include "app/pages/pdf/editor/bar_kit.h"

namespace velmora {

FontBar::FontBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("pdf_font_bar"));
    auto* row = start_bar(this);
    row->addSpacing(10);
    row->addWidget(bar_label(QStringLiteral("T"), this));
    row->addSpacing(3);

    family = new QComboBox(this);
    family->setObjectName(QStringLiteral("font_family"));
    family->setAccessibleName(QStringLiteral("Font"));
    family->addItems(
        {QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New")});
    family->setMinimumContentsLength(16);
    family->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    row->addWidget(family);
    row->addSpacing(4);

    size = new ActionSpinBox(8, 8, 96, this);
    size->setObjectName(QStringLiteral("font_size"));
    size->setAccessibleName(QStringLiteral("Font size"));
    // The size starts at 16.
    size->setValue(16);
    set_width_in_characters(size, 5);
    row->addWidget(size);
    row->addSpacing(4);

    struct Style {
        QCheckBox** box;
        const char* text;
        const char* name;
    };
    // Each Style entry holds the address of a member pointer, so assigning through *box fills
    // bold, italic and underline. The object names become font_b, font_i and font_u, taken from
    // the lowercased letter.
    for (auto [box, text, name] :
         {Style{&bold, "B", "Bold"}, Style{&italic, "I", "Italic"}, Style{&underline, "U", "Underline"}}) {
        *box = new QCheckBox(QLatin1String(text), this);
        (*box)->setAccessibleName(QLatin1String(name));
        (*box)->setToolTip(QLatin1String(name));
        (*box)->setObjectName(QStringLiteral("font_") + QString::fromLatin1(text).toLower());
        // The toggled state is ignored here; the handler reads it back through font().
        connect(*box, &QCheckBox::toggled, this, [this] { style_changed(); });
        row->addWidget(*box);
        row->addSpacing(4);
    }
    // With the 4-pixel spacing left by the loop's last pass, this makes a 14-pixel gap before the
    // colour label.
    row->addSpacing(14 - 4);
    row->addWidget(bar_label(QStringLiteral("Warna"), this));
    row->addSpacing(3);
    // The swatches start on the first colour in SWATCH_COLOURS. The check for on_colour lets a
    // swatch be clicked before the owner has set the callback.
    swatches_ = std::make_unique<ColourSwatches>(this, row, SWATCH_COLOURS[0], [this](const QString& colour) {
        if (on_colour) {
            on_colour(colour);
        }
    });
    row->addStretch(1);

    // activated fires only on a user's choice, not when the index is set from code, so setting the
    // family programmatically does not run on_style.
    connect(family, &QComboBox::activated, this, [this] { style_changed(); });
    size->on_action = [this] { style_changed(); };
}

FontBar::~FontBar() = default;

TextFont FontBar::font() const {
    TextFont out;
    out.family = family->currentText();
    out.size = size->value();
    out.bold = bold->isChecked();
    out.italic = italic->isChecked();
    out.underline = underline->isChecked();
    return out;
}

void FontBar::style_changed() {
    if (on_style) {
        on_style();
    }
}

}  // namespace velmora
