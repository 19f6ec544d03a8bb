/*
 * Shows the attachments the server holds for a note, opens and removes them, and uploads new
 * files. The list is never patched: it is read again at construction, on a connectivity change and
 * after a removal, and _setList swaps it whole. addAttachment stands apart from the model and
 * reports back through its onAdded callback. Coroutines copy what they need before an await and
 * afterwards check the shared alive flags before they reach the model or the scope again.
 */
#include "notes/features/note_attachments_model.h"

#include <cmath>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUrl>

#include "notes/data/remote/api_exception.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/features/notices.h"
#include "notes/scope.h"
#include "platform/async/detach.h"
#include "platform/connectivity/connectivity.h"
#include "platform/text/qtext.h"

namespace notes {

namespace {

using platform::qtext;

Q_LOGGING_CATEGORY(lcAttachments, "zavrik.notes.attachments")

// An upload the server answered in a form that cannot be read.
const QString kUnreadableAnswer = QStringLiteral("The server’s answer could not be read.");

// A missing status code is told to the user as a missing connection; otherwise the server's own
// first error is shown.
QString messageOf(const ApiException& e) {
    if (!e.statusCode()) return QStringLiteral("Attachments need a connection.");
    return qtext(e.firstError());
}

}  // namespace

QString attachmentSizeLabel(std::int64_t bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024) return QString::number(std::llround(static_cast<double>(bytes) / 1024.0)) + QStringLiteral(" KB");
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

// The host is required as well as the scheme, so "file:" and "mailto:" links are refused, and so
// is a bare "http:" with nothing after it.
bool isWebLink(const std::string& url) {
    const QUrl u(qtext(url), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

NoteAttachmentsModel::NoteAttachmentsModel(Scope& scope, Notices& notices, std::string noteUlid, ConfirmAction confirm,
                                           QObject* parent)
    : QAbstractListModel(parent), _scope(&scope), _scopeAlive(scope.alive()), _notices(&notices),
      _noteUlid(std::move(noteUlid)), _confirm(std::move(confirm)) {
    connect(&scope.connectivity(), &platform::connectivity::Connectivity::changed, this, [this] { reload(); });
    // When the device is known to be offline this load finishes inside the constructor, so its
    // loaded() signal comes before anyone can connect to it.
    reload();
}

NoteAttachmentsModel::~NoteAttachmentsModel() { *_alive = false; }

int NoteAttachmentsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant NoteAttachmentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const NoteAttachment& a = _list[static_cast<std::size_t>(index.row())];
    switch (role) {
    case UlidRole: return qtext(a.ulid);
    case NameRole: return qtext(a.originalName);
    case SizeRole: return attachmentSizeLabel(a.sizeBytes);
    // Decided by the MIME type and not by the file name: "image/png" is an image,
    // "application/pdf" is not.
    case IsImageRole: return QString::fromStdString(a.mime).startsWith(QLatin1String("image/"));
    default: return {};
    }
}

QHash<int, QByteArray> NoteAttachmentsModel::roleNames() const {
    return {{UlidRole, "ulid"}, {NameRole, "name"}, {SizeRole, "size"}, {IsImageRole, "isImage"}};
}

// Only removal depends on this; opening an attachment works either way.
void NoteAttachmentsModel::setEditable(bool editable) {
    if (editable == _editable) return;
    _editable = editable;
    Q_EMIT editableChanged();
}

// The swap has to stay between the two reset calls, so that views drop their old indexes. Pointers
// from _find end here too.
void NoteAttachmentsModel::_setList(std::vector<NoteAttachment> list) {
    beginResetModel();
    _list = std::move(list);
    endResetModel();
    Q_EMIT countChanged();
}

void NoteAttachmentsModel::reload() { platform::async::detach(_load(), "list attachments"); }

QCoro::Task<> NoteAttachmentsModel::_load() {
    // Numbers the loads so that a late answer is dropped: if load 1 answers after load 2 has
    // started, 1 no longer equals _generation. The offline path takes a number too, so an earlier
    // online answer cannot refill the list it emptied.
    const int generation = ++_generation;
    auto alive = _alive;
    if (!*_scopeAlive) co_return;
    // Unknown connectivity (no network service to ask) is tried like online.
    if (_scope->connectivity().online() == false) {
        _setList({});
        ++_loads;
        Q_EMIT loaded();
        co_return;
    }
    std::vector<NoteAttachment> list;
    bool failed = false;
    try {
        list = co_await _scope->attachmentsApi().list(_noteUlid);
    } catch (const ApiException& e) {
        // A note the server does not hold yet (not sent) has no attachments there. Any other
        // failure is only logged: opening a note while the server cannot be reached is no
        // error of the user's; adding or removing says why it failed.
        if (e.statusCode() != 404) {
            failed = true;
            qCWarning(lcAttachments, "listing a note's attachments failed: %s", e.what());
        }
    }
    // Only the latest load lands; a failed one keeps what is shown.
    if (!*alive || generation != _generation) co_return;
    // After a 404 the list is empty and `failed` is false, so whatever was shown is cleared.
    if (!failed) _setList(std::move(list));
    ++_loads;
    Q_EMIT loaded();
}

const NoteAttachment* NoteAttachmentsModel::_find(const std::string& ulid) const {
    for (const auto& a : _list)
        if (a.ulid == ulid) return &a;
    return nullptr;
}

void NoteAttachmentsModel::open(const QString& ulid) { platform::async::detach(openNow(ulid.toStdString()), "open an attachment"); }

QCoro::Task<> NoteAttachmentsModel::openNow(std::string ulid) {
    const NoteAttachment* a = _find(ulid);
    if (!a) co_return;
    // Copied because a reload during the await may replace the list that `a` points into.
    const std::string url = a->url;
    auto alive = _alive;
    bool opened = false;
    // Links from the server or other people open only when they are web links.
    if (isWebLink(url) && *_scopeAlive) {
        const LinkOpener& opener = _scope->linkOpener();
        opened = co_await opener(url);
    }
    // A refused link, a signed-out scope and a failed opener all give this one message; with the
    // page gone nothing is said.
    if (!opened && *alive) _notices->showError(QStringLiteral("Couldn’t open it."));
}

void NoteAttachmentsModel::remove(const QString& ulid) {
    platform::async::detach(removeNow(ulid.toStdString()), "remove an attachment");
}

// Without a confirm function the answer counts as no. The name is copied before the question, as
// the list may be reloaded while it is open.
QCoro::Task<> NoteAttachmentsModel::removeNow(std::string ulid) {
    const NoteAttachment* a = _find(ulid);
    if (!a || !_editable) co_return;
    const QString name = qtext(a->originalName);
    auto alive = _alive;
    const bool confirmed =
        _confirm && co_await _confirm(QStringLiteral("Remove ") + name + QStringLiteral("?"),
                                      QStringLiteral("It is removed from this note for everyone it is shared with."),
                                      QStringLiteral("Remove"));
    if (!confirmed || !*alive || !*_scopeAlive) co_return;
    Notices* notices = _notices;
    try {
        co_await _scope->attachmentsApi().remove(_noteUlid, ulid);
    } catch (const ApiException& e) {
        if (*alive) notices->showError(messageOf(e));
        // The server kept the file, so the list stays as it is.
        co_return;
    }
    if (!*alive) co_return;
    reload();
    notices->show(QStringLiteral("Attachment removed"));
}

// `notices` is reached only while stillShown answers true. With an empty stillShown it always
// counts as shown, so `notices` must then outlive the whole upload.
QCoro::Task<> addAttachment(Scope* scope, Notices* notices, PickFile pick, std::string noteUlid,
                            std::function<void()> onAdded, std::function<bool()> stillShown) {
    const std::shared_ptr<const bool> scopeAlive = scope->alive();
    const auto shown = [&stillShown] { return !stillShown || stillShown(); };
    std::optional<std::string> path;
    try {
        path = co_await pick();
    } catch (const std::exception&) {
        if (shown()) notices->showError(QStringLiteral("Couldn’t open that file."));
        co_return;
    }
    // No path means nothing was picked, which ends quietly.
    if (!path || !shown() || !*scopeAlive) co_return;
    const QFileInfo info(qtext(*path));
    // The size decides before anything is read.
    if (info.size() > kAttachmentLimit) {
        notices->showError(QStringLiteral("That file is over 10 MB."));
        co_return;
    }
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        notices->showError(QStringLiteral("Couldn’t open that file."));
        co_return;
    }
    // One byte more than the limit is asked for, in case the file grew since its size was read: a
    // file exactly at the limit passes, and the extra byte shows that it is over without reading
    // the rest.
    const QByteArray bytes = file.read(kAttachmentLimit + 1);
    file.close();
    if (bytes.size() > kAttachmentLimit) {
        notices->showError(QStringLiteral("That file is over 10 MB."));
        co_return;
    }
    const std::string name = info.fileName().toStdString();
    const std::string data = bytes.toStdString();
    std::optional<QString> failure;
    bool retry = false;
    try {
        co_await scope->attachmentsApi().upload(noteUlid, data, name);
    } catch (const ApiException& e) {
        if (e.statusCode() == 404) {
            // Only noted here, because C++ does not allow co_await inside a catch block.
            retry = true;
        } else {
            failure = messageOf(e);
        }
    } catch (const AttachmentFormatError&) {
        failure = kUnreadableAnswer;
    }
    if (retry) {
        // Signed out meanwhile: the note is not sent, nor the file again.
        if (!*scopeAlive) co_return;
        // The note has not reached the server yet: send it, then try once more.
        co_await scope->sync().syncNow();
        if (!*scopeAlive) co_return;
        // Tried once only: a second 404 is reported like any other error.
        try {
            co_await scope->attachmentsApi().upload(noteUlid, data, name);
        } catch (const ApiException& e) {
            failure = messageOf(e);
        } catch (const AttachmentFormatError&) {
            failure = kUnreadableAnswer;
        }
    }
    if (failure) {
        // The server may have stored the file all the same: the list is read again.
        if (shown()) notices->showError(*failure);
        if (onAdded && shown()) onAdded();
        co_return;
    }
    // Called without asking stillShown, so onAdded has to cope with its page being gone.
    if (onAdded) onAdded();
    if (shown()) notices->show(QStringLiteral("Attached ") + qtext(name));
}

}  // namespace notes
