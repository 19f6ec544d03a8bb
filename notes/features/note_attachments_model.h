#pragma once
// A note's attachments, which live only on the server: the section's list (fetched unless
// known to be offline, the previous list kept on screen while a new one loads), opening and
// removing an attachment, and the flow that adds one from a picked file.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "notes/data/remote/attachments_api.h"

namespace notes {

class Notices;
class Scope;

inline constexpr std::int64_t kAttachmentLimit = 10 * 1024 * 1024;

// "512 B", "3 KB", "1.0 MB".
QString attachmentSizeLabel(std::int64_t bytes);

// Only web links leave the app.
bool isWebLink(const std::string& url);

// Asks for one file ("Photos and PDFs"); answers its local path, or none when cancelled.
using PickFile = std::function<QCoro::Task<std::optional<std::string>>()>;
using ConfirmAction = std::function<QCoro::Task<bool>(QString title, QString message, QString confirmLabel)>;

class NoteAttachmentsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString noteUlid READ noteUlid CONSTANT)
    Q_PROPERTY(bool editable READ editable WRITE setEditable NOTIFY editableChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { UlidRole = Qt::UserRole + 1, NameRole, SizeRole, IsImageRole };

    NoteAttachmentsModel(Scope& scope, Notices& notices, std::string noteUlid, ConfirmAction confirm,
                         QObject* parent = nullptr);
    ~NoteAttachmentsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString noteUlid() const { return QString::fromStdString(_noteUlid); }
    bool editable() const { return _editable; }
    void setEditable(bool editable);
    int count() const { return static_cast<int>(_list.size()); }
    const std::vector<NoteAttachment>& list() const { return _list; }
    // Loads done since creation (tests wait on it).
    int loads() const { return _loads; }

    // Fetches anew unless offline; offline the section shows nothing, a failed fetch keeps
    // what is shown and says nothing (only adding and removing tell of a failure).
    Q_INVOKABLE void reload();
    Q_INVOKABLE void open(const QString& ulid);
    Q_INVOKABLE void remove(const QString& ulid);
    QCoro::Task<> openNow(std::string ulid);
    QCoro::Task<> removeNow(std::string ulid);

signals:
    void editableChanged();
    void countChanged();
    void loaded();

private:
    QCoro::Task<> _load();
    void _setList(std::vector<NoteAttachment> list);
    const NoteAttachment* _find(const std::string& ulid) const;

    Scope* _scope;
    // False once the scope is disposed or gone (sign-out): _scope is not reached then.
    std::shared_ptr<const bool> _scopeAlive;
    Notices* _notices;
    std::string _noteUlid;
    ConfirmAction _confirm;
    bool _editable = false;
    std::vector<NoteAttachment> _list;
    int _generation = 0;
    int _loads = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Adds a picked file to a note: the size limit is checked from the file's size before it
// is read; a 404 (the note has not reached the server yet) syncs and tries once more.
// `onAdded` runs after a successful upload; `stillShown` tells whether messages may show.
// Once the scope is gone (sign-out) nothing more is sent or synced.
QCoro::Task<> addAttachment(Scope* scope, Notices* notices, PickFile pick, std::string noteUlid,
                            std::function<void()> onAdded, std::function<bool()> stillShown);

}  // namespace notes
