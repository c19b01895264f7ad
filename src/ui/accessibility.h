#pragma once

class QLabel;
class QString;
class QWidget;

// What a screen reader announces for a label: its text as the operator reads it, without markup.
QString label_plain_text(const QLabel& label);

// Qt announces an input by its buddy label's raw text, so a bold label ("<b>Tarih *:</b>") is read out
// with its tags. Gives every buddy under root that has no name of its own its label's plain text.
void name_inputs_by_labels(QWidget& root);

// Does the above for every window as it is shown, so no window has to remember to.
void install_accessible_names();
