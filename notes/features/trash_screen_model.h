#pragma once
// "Recently deleted": the user's deleted notes as the server keeps them, fetched when the
// page opens, on every pull and after every restore, never kept between visits, and the
// restores, several at a time, each with its own spinner.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>


#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "platform/http/request.h"
#include "platform/sql/date_time.h"

namespace date {
class time_zone;
}

namespace notes {

class Notices;
class Scope;

// One row as shown: the title ("Untitled" when blank) and "Deleted " with the age of the
// deletion, or no subtitle when the time does not read.
struct TrashEntryTexts {
    QString ulid;
    QString title;
    QString subtitle;
};
TrashEntryTexts trashEntryTexts(const platform::http::Json& entry, platform::sql::Micros now, const date::time_zone* zone);

class TrashScreenModel : public QObject {
    Q_OBJECT
    // No list and no failure yet, and one is being fetched (a pull keeps what is shown).
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The last fetch failed: the error state's message ("" otherwise).
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // A pull's fetch runs.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // Each {ulid, title, subtitle, restoring}.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)

public:
    using Clock = std::function<platform::sql::Micros()>;

    // Fetches the list at once.
    TrashScreenModel(Scope& scope, Notices& notices, Clock clock = {}, const date::time_zone* zone = nullptr,
                     QObject* parent = nullptr);
    ~TrashScreenModel() override;

    bool loading() const { return _fetching && !_list && _error.isEmpty(); }
    QString errorMessage() const { return _error; }
    bool empty() const { return _list && _list->empty() && _error.isEmpty(); }
    bool refreshing() const { return _pulling; }
    QVariantList entries() const;
    const std::set<std::string>& restoring() const { return _restoring; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void restore(const QString& ulid);

    // Completes when the list has arrived or failed; a newer fetch supersedes it.
    QCoro::Task<> fetch();
    QCoro::Task<> restoreNow(std::string ulid);

signals:
    void changed();

private:
    Scope* _scope;
    // False once the scope is disposed or gone (sign-out): _scope is not reached then.
    std::shared_ptr<const bool> _scopeAlive;
    Notices* _notices;
    Clock _clock;
    const date::time_zone* _zone;
    std::optional<std::vector<platform::http::Json>> _list;
    QString _error;
    bool _fetching = false;
    bool _pulling = false;
    int _generation = 0;
    std::set<std::string> _restoring;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
