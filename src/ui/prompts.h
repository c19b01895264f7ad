#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class QWidget;

// The one place that raises message boxes, file dialogs and item input dialogs. In production they are
// shown; a test installs a Responder that records each prompt and answers it from a script.
namespace prompts {

enum class Kind { Information, Warning, Critical, Question, About, OpenFile, SaveFile, Item };

struct Prompt {
    Kind kind = Kind::Information;
    QWidget* parent = nullptr;
    QString title;
    QString text;          // message text, or the label of an item dialog
    QString directory;     // start folder or proposed path of a file dialog
    QString filter;        // file-dialog filter
    QStringList items;     // entries of an item dialog
    int current = 0;       // preselected entry of an item dialog
    bool editable = false; // whether the item dialog takes typed text
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
};

struct Answer {
    QMessageBox::StandardButton button = QMessageBox::NoButton; // for questions
    std::optional<QString> value;                               // chosen path or item; none when cancelled
};

class Responder {
public:
    virtual ~Responder() = default;
    virtual Answer respond(const Prompt& prompt) = 0;
};

// Installs a responder (nullptr restores the real dialogs). The caller keeps ownership.
void set_responder(Responder* responder);

// The text of a failure box: the lead phrase (ending in a colon), a line break and the error's message.
QString failure_text(const QString& lead, const std::exception& failure);

void information(QWidget* parent, const QString& title, const QString& text);
void warning(QWidget* parent, const QString& title, const QString& text);
void critical(QWidget* parent, const QString& title, const QString& text);
void about(QWidget* parent, const QString& title, const QString& text);

// Yes/No question with No as the default; returns the button pressed.
QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::StandardButton default_button = QMessageBox::No);
// A warning box that asks Yes/No, No being the default.
QMessageBox::StandardButton warning_question(QWidget* parent, const QString& title, const QString& text);

std::optional<QString> open_file(QWidget* parent, const QString& caption, const QString& directory,
                                 const QString& filter);
std::optional<QString> save_file(QWidget* parent, const QString& caption, const QString& proposed_path,
                                 const QString& filter);
std::optional<QString> item(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                            int current = 0, bool editable = false);

} // namespace prompts
