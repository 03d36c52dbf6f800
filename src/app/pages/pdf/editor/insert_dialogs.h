#pragma once
// The two small dialogs of the editor's "✎" button: the menu choosing between a signature picture
// and a generated QR code, and the QR form. Both are modal over the editor and built at their
// natural size; the editor centres them (center_child_window with itself as parent) and runs
// exec(), then acts on what the user chose.

#include <QDateTime>
#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora {

class Dialogs;

enum class SignatureChoice { cancelled, upload_signature, generate_qr };

// "Tanda tangan / QR code": a heading and two buttons; either button closes the menu with its choice.
class SignatureMenu : public QDialog {
  public:
    explicit SignatureMenu(QWidget* editor);
    SignatureChoice choice() const { return choice_; }
    QPushButton* upload_button() const { return upload_; }
    QPushButton* qr_button() const { return qr_; }

  private:
    SignatureChoice choice_ = SignatureChoice::cancelled;
    QPushButton* upload_ = nullptr;
    QPushButton* qr_ = nullptr;
};

// What the QR form made: the code's text, its edge length and its own picture file.
struct GeneratedQr {
    QString text;
    int side = 0;
    QString path;
};

// "Buat QR code": name, time (filled with `now` as "dd-MM-yyyy HH:mm") and size ("65 px" chosen).
// "Generate QR code" writes the code's picture and closes the form accepted; an empty name or a
// failure shows its message through `dialogs` over the form, which stays open.
class QrForm : public QDialog {
  public:
    QrForm(QWidget* editor, Dialogs& dialogs, const QDateTime& now = QDateTime::currentDateTime());
    // Set once the form was accepted.
    const GeneratedQr& generated() const { return generated_; }

    QLineEdit* name_field() const { return name_; }
    QLineEdit* time_field() const { return time_; }
    QComboBox* size_field() const { return size_; }
    QPushButton* generate_button() const { return generate_; }

  private:
    void generate();

    Dialogs& dialogs_;
    GeneratedQr generated_;
    QLineEdit* name_ = nullptr;
    QLineEdit* time_ = nullptr;
    QComboBox* size_ = nullptr;
    QPushButton* generate_ = nullptr;
};

}  // namespace velmora
