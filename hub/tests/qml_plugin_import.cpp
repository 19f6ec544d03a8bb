// The hub QML module is a static plugin; tests import it like the application does.
#include <QtQml/QQmlExtensionPlugin>
Q_IMPORT_QML_PLUGIN(Zavrik_KitPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_HubPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_RadarPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_BudgetPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_NotesPlugin)
