/*
 * Stands in for the user whenever the program raises a prompt. Tests queue answers, respond()
 * records each prompt and hands the answers out first in, first out, and the destructor checks
 * that the queue was used up.
 */
#include "support/scripted_prompts.h"

#include <QtTest>

ScriptedPrompts::ScriptedPrompts() {
    prompts::set_responder(this);
}

ScriptedPrompts::~ScriptedPrompts() {
    // Unregistered first, so no later prompt reaches an object being destroyed.
    prompts::set_responder(nullptr);
    // An answer nobody asked for means a prompt the test counted on never came.
    if (!script_.empty() && !QTest::currentTestFailed()) {
        const QByteArray message = QByteArray::number(qsizetype(script_.size())) +
                                   " scripted answer(s) were never used: a prompt the test expected did not appear";
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    }
}

void ScriptedPrompts::answer_button(QMessageBox::StandardButton button) {
    script_.push_back({button, std::nullopt});
}

void ScriptedPrompts::answer_value(const QString& value) {
    script_.push_back({QMessageBox::Ok, value});
}

void ScriptedPrompts::answer_cancel() {
    script_.push_back({QMessageBox::Cancel, std::nullopt});
}

const prompts::Prompt& ScriptedPrompts::last() const {
    // Static, because a reference to it is returned.
    static const prompts::Prompt none;
    if (seen_.isEmpty()) {
        QTest::qFail("no prompt was raised", __FILE__, __LINE__);
        return none;
    }
    // Refers into seen_, so a further prompt or clear() can invalidate it.
    return seen_.last();
}

prompts::Answer ScriptedPrompts::respond(const prompts::Prompt& prompt) {
    seen_.append(prompt);
    if (!script_.empty()) {
        // Taken out before pop_front destroys the element.
        const prompts::Answer answer = std::move(script_.front());
        script_.pop_front();
        return answer;
    }
    if (prompt.default_button != QMessageBox::NoButton) {
        return {prompt.default_button, std::nullopt};
    }
    // Ok without a value, for prompts that name no default button.
    return {QMessageBox::Ok, std::nullopt};
}
