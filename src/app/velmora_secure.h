#pragma once

#include <QMainWindow>

namespace velmora {

// The main window.
class VelmoraSecure : public QMainWindow {
    Q_OBJECT
  public:
    explicit VelmoraSecure(QWidget* parent = nullptr);
};

}  // namespace velmora
