#pragma once
// A spin box that acts only when the user means it: on its arrows and on Return, never on a value
// set by the program or typed without Return.

#include <QKeyEvent>
#include <QSpinBox>
#include <algorithm>
#include <functional>

namespace velmora {

class ActionSpinBox : public QSpinBox {
  public:
    // The arrows keep to [step_min, maximum]; the box may show smaller values set by the program.
    ActionSpinBox(int shown_min, int step_min, int maximum, QWidget* parent)
        : QSpinBox(parent), step_min_(step_min) {
        setRange(shown_min, maximum);
    }

    std::function<void()> on_action;

    void stepBy(int steps) override {
        setValue(std::clamp(value() + steps, step_min_, maximum()));
        act();
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        QSpinBox::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            act();
        }
    }

  private:
    void act() {
        if (on_action) {
            on_action();
        }
    }
    int step_min_;
};

}  // namespace velmora
