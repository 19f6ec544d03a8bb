// The budget QML module is a static plugin; page tests import it like the application does.
#include <QtQml/QQmlExtensionPlugin>
Q_IMPORT_QML_PLUGIN(Zavrik_KitPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_BudgetPlugin)
