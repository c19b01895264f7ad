#pragma once

#include "ui/prompts.h"

#include <QList>

#include <deque>

// Records every prompt and answers from a script; installed for its lifetime. Answers still queued when it
// goes fail the test.
// Unscripted prompts get the safe answer: the default button of a question, a cancelled file or item dialog.
class ScriptedPrompts final : public prompts::Responder {
public:
    ScriptedPrompts();
    ~ScriptedPrompts() override;
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    // Queue the answer of the next prompt(s), in order.
    void answer_button(QMessageBox::StandardButton button);
    void answer_value(const QString& value);
    void answer_cancel();

    const QList<prompts::Prompt>& seen() const { return seen_; }
    // The last prompt; fails the calling test when there was none.
    const prompts::Prompt& last() const;
    int count() const { return int(seen_.size()); }
    void clear() { seen_.clear(); }

    prompts::Answer respond(const prompts::Prompt& prompt) override;

private:
    QList<prompts::Prompt> seen_;
    std::deque<prompts::Answer> script_;
};
