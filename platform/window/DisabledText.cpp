/*
 * Makes disabled text readable by two independent means: a palette set once on a window, and a
 * font strategy switched on a control when its enabled state changes. The palette is judged from
 * the application's colours at the time of the call, while the font follows later changes through
 * one shared event filter.
 */
#include "platform/window/DisabledText.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace {
constexpr int CLASSIC_GREY = 128;

class CSolidWhileDisabled : public QObject {
public:
    static CSolidWhileDisabled* Instance() {
        // Never deleted, so the filter outlives the controls it is installed on.
        static auto* instance = new CSolidWhileDisabled;
        return instance;
    }

    static void Apply(QWidget* control) {
        QFont font = control->font();
        const int strategy = control->isEnabled() ? font.styleStrategy() & ~QFont::NoAntialias
                                                  : font.styleStrategy() | QFont::NoAntialias;
        // Spares the control a font change when the strategy already fits.
        if (strategy == font.styleStrategy())
            return;
        font.setStyleStrategy(static_cast<QFont::StyleStrategy>(strategy));
        control->setFont(font);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && watched->isWidgetType())
            Apply(static_cast<QWidget*>(watched));
        // The event still goes on to the control itself.
        return false;
    }
};
} // namespace

void KeepDisabledTextLegible(QWidget* window) {
    const QPalette style = QApplication::palette(window);
    if (qGray(style.color(QPalette::Active, QPalette::Button).rgb()) < CLASSIC_GREY)
        return;
    QPalette palette; // only the roles set here; the rest follows the application
    bool changed = false;
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        // A lower value is darker: 160 is replaced by 128, 100 is kept.
        if (qGray(style.color(QPalette::Disabled, role).rgb()) <= CLASSIC_GREY)
            continue;
        palette.setColor(QPalette::Disabled, role,
                         QColor(CLASSIC_GREY, CLASSIC_GREY, CLASSIC_GREY));
        changed = true;
    }
    if (changed)
        window->setPalette(palette);
}

void DrawDisabledTextSolid(QWidget* control) {
    control->installEventFilter(CSolidWhileDisabled::Instance());
    // The filter sees only later changes, so the present state is applied here.
    CSolidWhileDisabled::Apply(control);
}
