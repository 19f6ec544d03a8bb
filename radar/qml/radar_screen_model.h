#pragma once
// The model of one radar screen, made when the screen is made and gone with it: the
// advisory page (`kind` "detail" with its `ulid`), "digest", "settings", "login" and the
// what's-new sheet's decision ("whatsNew"). A page closed while its load runs is gone
// before the answer, so the answer marks nothing seen.

#include <memory>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace radar {

class RadarPaneModel;

class RadarScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(radar::RadarPaneModel* pane MEMBER _pane NOTIFY modelChanged)
    Q_PROPERTY(QString kind MEMBER _kind NOTIFY modelChanged)
    Q_PROPERTY(QString ulid MEMBER _ulid NOTIFY modelChanged)
    Q_PROPERTY(QObject* model READ model NOTIFY modelChanged)

public:
    explicit RadarScreenModel(QObject* parent = nullptr);
    ~RadarScreenModel() override;

    QObject* model() const { return _model.get(); }

    void classBegin() override {}
    void componentComplete() override;

    // Digest rows: opens the advisory above the tabs with the row as its stand-in.
    Q_INVOKABLE void openItem(const QString& ulid);
    // The what's-new sheet, when it is due (its version is stored before it shows):
    // title, subtitle, points (icon, colour, title, text); else an empty map.
    Q_INVOKABLE QVariantMap takeWhatsNew();

signals:
    void modelChanged();

private:
    QPointer<RadarPaneModel> _pane;
    QString _kind;
    QString _ulid;
    std::unique_ptr<QObject> _model;
};

}  // namespace radar
