#pragma once

#include <QObject>

class QLineEdit;

// Keeps the caret of a single-line edit from blinking while the edit holds a
// very long text. Qt shapes a line edit's whole text again on every paint, so
// a million pasted characters would make each blink cost a large share of a
// core for as long as the box has the focus; steady, the caret costs nothing.
class CSteadyCaret : public QObject {
public:
    // Watches the edit's own line control; does nothing where Qt has none.
    static void Install(QLineEdit* edit);

    // Longer texts get a steady caret.
    static constexpr int LONG_TEXT = 10000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CSteadyCaret(QLineEdit* edit);
    QLineEdit* m_pEdit;
};
