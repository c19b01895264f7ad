/*
 * Turns each request for a prompt into a Prompt value, then either hands it to the installed
 * responder or shows the matching Qt dialog. The message boxes and questions meet in show_box,
 * which makes that choice for them. The about box, the file dialogs and the item dialog use Qt's
 * own static calls, so they look at active_responder themselves. A cancelled file or item dialog
 * comes back as an empty optional.
 */
#include "ui/prompts.h"

#include <QFileDialog>
#include <QInputDialog>

namespace prompts {

namespace {

// Shared by all prompts and not owned here: the object must outlive its installation, and
// set_responder(nullptr) has to come before it is destroyed.
Responder* active_responder = nullptr;

QMessageBox::StandardButton show_box(const Prompt& prompt) {
    if (active_responder) {
        return active_responder->respond(prompt).button;
    }
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (prompt.kind) {
    case Kind::Warning:
        icon = QMessageBox::Warning;
        break;
    case Kind::Critical:
        icon = QMessageBox::Critical;
        break;
    case Kind::Question:
        icon = QMessageBox::Question;
        break;
    // Information is the preset icon, and it is the one kind that arrives here: about, file and
    // item prompts do not pass through show_box.
    default:
        break;
    }
    QMessageBox box(icon, prompt.title, prompt.text, prompt.buttons, prompt.parent);
    // Paths and error texts may hold '<': they are never read as markup.
    box.setTextFormat(Qt::PlainText);
    // NoButton means that no default was asked for, and Qt then picks one itself.
    if (prompt.default_button != QMessageBox::NoButton) {
        box.setDefaultButton(prompt.default_button);
    }
    // All buttons come from the StandardButtons set, so the int from exec() is one of those values
    // and the cast holds.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Fills the fields that all prompts share. The rest keep their defaults, a lone Ok button among
// them, until the caller overwrites them.
Prompt message(Kind kind, QWidget* parent, const QString& title, const QString& text) {
    Prompt prompt;
    prompt.kind = kind;
    prompt.parent = parent;
    prompt.title = title;
    prompt.text = text;
    return prompt;
}

} // namespace

void set_responder(Responder* responder) {
    active_responder = responder;
}

// what() is read as UTF-8, so Turkish letters in a narrow string literal thrown as an error arrive
// intact.
QString failure_text(const QString& lead, const std::exception& failure) {
    return lead + QLatin1Char('\n') + QString::fromUtf8(failure.what());
}

void information(QWidget* parent, const QString& title, const QString& text) {
    show_box(message(Kind::Information, parent, title, text));
}

void warning(QWidget* parent, const QString& title, const QString& text) {
    show_box(message(Kind::Warning, parent, title, text));
}

void critical(QWidget* parent, const QString& title, const QString& text) {
    show_box(message(Kind::Critical, parent, title, text));
}

// Does not go through show_box, so the plain-text setting made there does not apply: Qt may read
// this text as markup.
void about(QWidget* parent, const QString& title, const QString& text) {
    if (active_responder) {
        active_responder->respond(message(Kind::About, parent, title, text));
        return;
    }
    QMessageBox::about(parent, title, text);
}

QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
    Prompt prompt = message(Kind::Question, parent, title, text);
    prompt.buttons = buttons;
    prompt.default_button = default_button;
    return show_box(prompt);
}

// The kind stays Warning, so a responder sees a warning with Yes and No buttons, not a Question.
QMessageBox::StandardButton warning_question(QWidget* parent, const QString& title, const QString& text) {
    Prompt prompt = message(Kind::Warning, parent, title, text);
    prompt.buttons = QMessageBox::Yes | QMessageBox::No;
    prompt.default_button = QMessageBox::No;
    return show_box(prompt);
}

namespace {

// An open or save dialog; no value when it was cancelled.
std::optional<QString> file_dialog(Kind kind, QWidget* parent, const QString& caption, const QString& directory,
                                   const QString& filter) {
    Prompt prompt = message(kind, parent, caption, QString());
    prompt.directory = directory;
    prompt.filter = filter;
    if (active_responder) {
        return active_responder->respond(prompt).value;
    }
    const QString path = kind == Kind::OpenFile ? QFileDialog::getOpenFileName(parent, caption, directory, filter)
                                                : QFileDialog::getSaveFileName(parent, caption, directory, filter);
    // Qt reports a cancelled dialog as an empty path.
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

} // namespace

std::optional<QString> open_file(QWidget* parent, const QString& caption, const QString& directory,
                                 const QString& filter) {
    return file_dialog(Kind::OpenFile, parent, caption, directory, filter);
}

std::optional<QString> save_file(QWidget* parent, const QString& caption, const QString& proposed_path,
                                 const QString& filter) {
    return file_dialog(Kind::SaveFile, parent, caption, proposed_path, filter);
}

std::optional<QString> item(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                            int current, bool editable) {
    Prompt prompt = message(Kind::Item, parent, title, label);
    prompt.items = items;
    prompt.current = current;
    prompt.editable = editable;
    if (active_responder) {
        return active_responder->respond(prompt).value;
    }
    // The flag tells a cancelled dialog from an accepted empty text, which the returned string
    // alone could not.
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, title, label, items, current, editable, &ok);
    return ok ? std::optional<QString>(chosen) : std::nullopt;
}

} // namespace prompts
