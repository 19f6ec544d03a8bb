#pragma once
// What the notes pane shows of one embed controller: the sign-in status, the router, the
// one notice, the sync button, the Activity badge, the sheets that screens await (confirm,
// file picker, share), and the page models it makes for the screens.

#include <memory>
#include <optional>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "kit/qml/kit_request.h"
#include "notes/features/activity_screen_model.h"
#include "notes/features/friends_screen_model.h"
#include "notes/features/note_attachments_model.h"
#include "notes/features/note_editor_model.h"
#include "notes/features/notes_screen_model.h"
#include "notes/features/notices.h"
#include "notes/features/router.h"
#include "notes/features/reminders_screen_model.h"
#include "notes/features/share_sheet_model.h"
#include "notes/features/shared_screen_model.h"
#include "notes/features/task_form_model.h"
#include "notes/features/task_list_screen_model.h"
#include "notes/features/task_list_sheet_model.h"
#include "notes/features/tasks_screen_model.h"
#include "notes/features/help_models.h"
#include "notes/features/settings_screen_model.h"
#include "notes/features/sign_in_models.h"
#include "notes/features/trash_screen_model.h"

namespace notes {

class NotesEmbedController;
class NotesHost;
class NotesStandalone;
class Scope;

// The pane's confirmation sheet: answers true only through its confirm button; any other
// way of closing it answers none, which the asker reads as no.
class ConfirmRequest : public kit::KitRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the notes pane")
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)

public:
    ConfirmRequest(QString title, QString message, QString confirmLabel, QObject* parent)
        : KitRequest(std::move(title), parent), _message(std::move(message)), _confirmLabel(std::move(confirmLabel)) {}

    QString message() const { return _message; }
    QString confirmLabel() const { return _confirmLabel; }

    Q_INVOKABLE void confirm() { finish(true); }
    Q_INVOKABLE void cancel() { finish(false); }

private:
    QString _message;
    QString _confirmLabel;
};

class NotesPaneModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A NotesEmbedController, or a NotesStandalone when the app runs alone; set once.
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setController NOTIFY controllerChanged)
    // 0 unknown (blank page), 1 signed out (reconnect card), 2 signed in (the app).
    Q_PROPERTY(int authStatus READ authStatus NOTIFY authChanged)
    Q_PROPERTY(notes::Router* router READ router NOTIFY controllerChanged)
    Q_PROPERTY(notes::Notices* notices READ notices CONSTANT)
    Q_PROPERTY(int activityBadge READ activityBadge NOTIFY badgeChanged)
    Q_PROPERTY(QString syncIcon READ syncIcon NOTIFY syncChanged)
    Q_PROPERTY(QString syncTooltip READ syncTooltip NOTIFY syncChanged)
    Q_PROPERTY(QString syncColour READ syncColour NOTIFY syncChanged)
    Q_PROPERTY(bool syncEnabled READ syncEnabled NOTIFY syncChanged)
    Q_PROPERTY(int syncBadge READ syncBadge NOTIFY syncChanged)
    // The confirmation being asked, if any.
    Q_PROPERTY(notes::ConfirmRequest* confirmation READ confirmation NOTIFY confirmChanged)
    // The file dialog's question while it is open: answered with a local file URL, or
    // dismissed.
    Q_PROPERTY(kit::KitRequest* filePick READ filePick NOTIFY filePickChanged)
    // How long after the last change an editor stores it (tests shorten it).
    Q_PROPERTY(int autosaveDelay READ autosaveDelay WRITE setAutosaveDelay NOTIFY autosaveDelayChanged)
    // The share sheet while open.
    Q_PROPERTY(notes::ShareSheetModel* shareSheet READ shareSheet NOTIFY shareChanged)
    // The pane's layout as the shell sees it (the list sheet selects or navigates by it).
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY wideChanged)
    // The task form and the list sheet while open.
    Q_PROPERTY(notes::TaskFormModel* taskForm READ taskForm NOTIFY taskFormChanged)
    Q_PROPERTY(notes::TaskListSheetModel* listSheet READ listSheet NOTIFY listSheetChanged)
    // The app runs alone (no workspace around it).
    Q_PROPERTY(bool standalone READ standalone NOTIFY controllerChanged)
    // Alone, the user's theme choice: 0 automatic, 1 light, 2 dark.
    Q_PROPERTY(int themeMode READ themeMode NOTIFY themeModeChanged)
    // The what's-new sheet while open.
    Q_PROPERTY(notes::WhatsNewSheetModel* whatsNew READ whatsNew NOTIFY whatsNewChanged)

public:
    explicit NotesPaneModel(QObject* parent = nullptr);
    ~NotesPaneModel() override;

    QObject* controllerObject() const;
    void setController(QObject* controller);
    int authStatus() const;
    Router* router() { return _router.data(); }
    Notices* notices() { return &_notices; }
    int activityBadge() const;
    QString syncIcon() const { return _syncIcon; }
    QString syncTooltip() const { return _syncTooltip; }
    QString syncColour() const { return _syncColour; }
    bool syncEnabled() const { return _syncEnabled; }
    int syncBadge() const { return _syncBadge; }
    ConfirmRequest* confirmation() const { return _confirmation; }
    kit::KitRequest* filePick() const { return _filePick; }
    ShareSheetModel* shareSheet() const { return _share; }
    int autosaveDelay() const { return _autosaveDelay; }
    void setAutosaveDelay(int ms);

    // Shown for the first time: starts the controller (not awaited).
    Q_INVOKABLE void attach();
    Q_INVOKABLE void requestSignIn();
    Q_INVOKABLE void syncNow();

    // Page models, owned by `owner` (the page's item) so they go with the page.
    Q_INVOKABLE notes::NotesScreenModel* newNotesScreen(QObject* owner);
    Q_INVOKABLE notes::NoteEditorModel* newEditor(QObject* owner, const QString& ulid, bool inPane);
    Q_INVOKABLE notes::NoteAttachmentsModel* newAttachments(QObject* owner, const QString& noteUlid);
    Q_INVOKABLE void openShare(notes::NoteEditorModel* editor);
    Q_INVOKABLE void closeShare();
    // The task screens' models.
    Q_INVOKABLE notes::TasksScreenModel* newTasksScreen(QObject* owner);
    Q_INVOKABLE notes::TaskListScreenModel* newTaskListScreen(QObject* owner, const QString& ulid, bool inPane);
    Q_INVOKABLE notes::RemindersScreenModel* newReminders(QObject* owner);
    // The friends page, the Activity and Shared tabs and the trash.
    Q_INVOKABLE notes::FriendsScreenModel* newFriends(QObject* owner);
    Q_INVOKABLE notes::ActivityScreenModel* newActivity(QObject* owner);
    Q_INVOKABLE notes::SharedScreenModel* newShared(QObject* owner);
    Q_INVOKABLE notes::TrashScreenModel* newTrash(QObject* owner);
    bool wide() const { return _wide; }
    void setWide(bool wide);
    TaskFormModel* taskForm() const { return _taskForm; }
    TaskListSheetModel* listSheet() const { return _listSheet; }
    // Each completes when its sheet closes; a new one closes the one open.
    QCoro::Task<> openTaskForm(TaskFormRequest request);
    QCoro::Task<> openListSheet(std::optional<TaskListRow> existing);
    void openListShare(const TaskListRow& list);

    // The list pane's width beside the editor.
    Q_INVOKABLE double masterWidth(double width) const;
    // Shows the Tasks tab (true) or the Notes tab (false): the workspace's section.
    Q_INVOKABLE void showSection(bool tasks);

    bool standalone() const;
    int themeMode() const;
    WhatsNewSheetModel* whatsNew() const { return _whatsNew; }
    // The settings, help, sign-in and registration pages' models. `location` is "/help"
    // or "/help/" followed by a slug.
    Q_INVOKABLE notes::SettingsScreenModel* newSettings(QObject* owner);
    Q_INVOKABLE notes::HelpScreenModel* newHelp(QObject* owner, const QString& location);
    Q_INVOKABLE notes::LoginScreenModel* newLogin(QObject* owner);
    Q_INVOKABLE notes::RegisterScreenModel* newRegister(QObject* owner);
    // The home shell's first frame: alone, offers the features not yet seen, once.
    // `shell` is asked whether it is still shown.
    Q_INVOKABLE void maybeShowWhatsNew(QQuickItem* shell);
    // Settings' "What's new": every feature; the seen record is left alone.
    Q_INVOKABLE void showAllFeatures();
    // Opens the sheet; a new sheet closes the one open.
    void showWhatsNew(std::vector<Feature> items);

    QCoro::Task<bool> confirm(QString title, QString message, QString confirmLabel);
    QCoro::Task<std::optional<std::string>> pickFile();

signals:
    void controllerChanged();
    void authChanged();
    void badgeChanged();
    void syncChanged();
    void confirmChanged();
    void filePickChanged();
    void shareChanged();
    void autosaveDelayChanged();
    void wideChanged();
    void taskFormChanged();
    void listSheetChanged();
    void themeModeChanged();
    void whatsNewChanged();
    // A file was added to the note: its attachment sections reload.
    void attachmentAdded(const QString& noteUlid);

private:
    Scope* _scope() const;
    void _readSync();
    AuthNotifier::ConfirmDiscard _confirmDiscard();

    QPointer<NotesEmbedController> _controller;
    QPointer<NotesStandalone> _standalone;
    // Only inside the workspace: marks what the pane makes as embedded.
    NotesHost* _host = nullptr;
    WhatsNewSheetModel* _whatsNew = nullptr;
    // Kept by the controller, so the tabs' stacks outlive the pane.
    QPointer<Router> _router;
    Notices _notices;
    QString _syncIcon = QStringLiteral("cloud-done");
    QString _syncTooltip;
    QString _syncColour = QStringLiteral("onSurfaceVariant");
    bool _syncEnabled = true;
    int _syncBadge = 0;
    QPointer<ConfirmRequest> _confirmation;
    QPointer<kit::KitRequest> _filePick;
    ShareSheetModel* _share = nullptr;
    bool _wide = false;
    TaskFormModel* _taskForm = nullptr;
    TaskListSheetModel* _listSheet = nullptr;
    int _autosaveDelay = 600;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes
