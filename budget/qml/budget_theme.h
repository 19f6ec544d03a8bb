#pragma once
// The look of one budget pane: the workspace's light or dark look, picked by the theme
// mode, plus the four money colours. Each pane has its own, so a closing pane and a new
// one never share state.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include "budget/core/finance_colors.h"
#include "kit/qml/theme_look.h"

namespace budget {

class BudgetTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kit::ThemeLook* lightTheme READ lightTheme WRITE setLightTheme NOTIFY changed)
    Q_PROPERTY(kit::ThemeLook* darkTheme READ darkTheme WRITE setDarkTheme NOTIFY changed)
    // 0 system, 1 light, 2 dark.
    Q_PROPERTY(int themeMode READ themeMode WRITE setThemeMode NOTIFY changed)
    // The platform's setting, read in system mode.
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY changed)
    Q_PROPERTY(kit::ThemeLook* look READ look NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    Q_PROPERTY(QColor expense READ expense NOTIFY changed)
    Q_PROPERTY(QColor income READ income NOTIFY changed)
    Q_PROPERTY(QColor transfer READ transfer NOTIFY changed)
    Q_PROPERTY(QColor muted READ muted NOTIFY changed)

public:
    explicit BudgetTheme(QObject* parent = nullptr);

    kit::ThemeLook* lightTheme() const { return _light; }
    void setLightTheme(kit::ThemeLook* look);
    kit::ThemeLook* darkTheme() const { return _dark; }
    void setDarkTheme(kit::ThemeLook* look);
    int themeMode() const { return _mode; }
    void setThemeMode(int mode);
    bool systemDark() const { return _systemDark; }
    void setSystemDark(bool dark);

    // The look in force; null until the host hands one in.
    kit::ThemeLook* look() const;
    bool dark() const;
    FinanceColors finance() const;

    QColor background() const;
    QColor surface() const;
    QColor foreground() const;
    QColor primary() const;
    QColor onPrimary() const;
    QColor divider() const;
    QColor expense() const { return argb(finance().expense); }
    QColor income() const { return argb(finance().income); }
    QColor transfer() const { return argb(finance().transfer); }
    QColor muted() const { return argb(finance().muted); }

    // The colour of an amount of a type ("expense", "income", "transfer").
    Q_INVOKABLE QColor typeColor(const QString& type) const;

signals:
    void changed();

private:
    static QColor argb(std::uint32_t v) { return QColor::fromRgba(v); }
    void _watch(kit::ThemeLook* look);

    QPointer<kit::ThemeLook> _light;
    QPointer<kit::ThemeLook> _dark;
    int _mode = 0;
    bool _systemDark = false;
};

}  // namespace budget
