/*
 * Registers the view-model classes with QML from outside, so their own headers need no
 * registration macros. Each struct is only a carrier that is never instantiated: Q_GADGET gives it
 * the meta-object that holds the registration, QML_FOREIGN points this at the real class, and
 * QML_ANONYMOUS gives that class no QML name. QML can therefore read properties and call
 * invokables on a pointer it receives, but cannot create the type. The full headers are included
 * because a foreign type must be complete here.
 */
#pragma once
// The notes screens' C++ types as QML sees them: made by the pane model, never in QML.

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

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
#include "notes/features/task_tiles_model.h"
#include "notes/features/tasks_screen_model.h"
#include "notes/features/help_models.h"
#include "notes/features/settings_screen_model.h"
#include "notes/features/sign_in_models.h"
#include "notes/features/trash_screen_model.h"

namespace notes::qml {

// The type of NotesPaneModel's router property, which reads a QPointer and so can be null.
struct RouterForeign {
    Q_GADGET
    QML_FOREIGN(notes::Router)
    QML_ANONYMOUS
};

// The notices object is a member of NotesPaneModel, so QML's pointer to it is valid only as long
// as the pane model lives.
struct NoticesForeign {
    Q_GADGET
    QML_FOREIGN(notes::Notices)
    QML_ANONYMOUS
};

struct NotesScreenForeign {
    Q_GADGET
    QML_FOREIGN(notes::NotesScreenModel)
    QML_ANONYMOUS
};

// QML also hands this type back to C++, as the argument of openShare.
struct NoteEditorForeign {
    Q_GADGET
    QML_FOREIGN(notes::NoteEditorModel)
    QML_ANONYMOUS
};

// No property or invokable of NotesPaneModel has this type; the same holds for TaskTilesModel
// below.
struct ChecklistItemsForeign {
    Q_GADGET
    QML_FOREIGN(notes::ChecklistItemsModel)
    QML_ANONYMOUS
};

struct NoteAttachmentsForeign {
    Q_GADGET
    QML_FOREIGN(notes::NoteAttachmentsModel)
    QML_ANONYMOUS
};

struct ShareSheetForeign {
    Q_GADGET
    QML_FOREIGN(notes::ShareSheetModel)
    QML_ANONYMOUS
};

struct TasksScreenForeign {
    Q_GADGET
    QML_FOREIGN(notes::TasksScreenModel)
    QML_ANONYMOUS
};

struct TaskListScreenForeign {
    Q_GADGET
    QML_FOREIGN(notes::TaskListScreenModel)
    QML_ANONYMOUS
};

struct TaskTilesForeign {
    Q_GADGET
    QML_FOREIGN(notes::TaskTilesModel)
    QML_ANONYMOUS
};

struct TaskFormForeign {
    Q_GADGET
    QML_FOREIGN(notes::TaskFormModel)
    QML_ANONYMOUS
};

struct TaskListSheetForeign {
    Q_GADGET
    QML_FOREIGN(notes::TaskListSheetModel)
    QML_ANONYMOUS
};

struct RemindersScreenForeign {
    Q_GADGET
    QML_FOREIGN(notes::RemindersScreenModel)
    QML_ANONYMOUS
};

struct SettingsScreenForeign {
    Q_GADGET
    QML_FOREIGN(notes::SettingsScreenModel)
    QML_ANONYMOUS
};

struct HelpScreenForeign {
    Q_GADGET
    QML_FOREIGN(notes::HelpScreenModel)
    QML_ANONYMOUS
};

// The pane's whatsNew property has this type and starts out null, so bindings must cope with null.
struct WhatsNewSheetForeign {
    Q_GADGET
    QML_FOREIGN(notes::WhatsNewSheetModel)
    QML_ANONYMOUS
};

struct LoginScreenForeign {
    Q_GADGET
    QML_FOREIGN(notes::LoginScreenModel)
    QML_ANONYMOUS
};

struct RegisterScreenForeign {
    Q_GADGET
    QML_FOREIGN(notes::RegisterScreenModel)
    QML_ANONYMOUS
};

struct FriendsScreenForeign {
    Q_GADGET
    QML_FOREIGN(notes::FriendsScreenModel)
    QML_ANONYMOUS
};

struct ActivityScreenForeign {
    Q_GADGET
    QML_FOREIGN(notes::ActivityScreenModel)
    QML_ANONYMOUS
};

struct SharedScreenForeign {
    Q_GADGET
    QML_FOREIGN(notes::SharedScreenModel)
    QML_ANONYMOUS
};

struct TrashScreenForeign {
    Q_GADGET
    QML_FOREIGN(notes::TrashScreenModel)
    QML_ANONYMOUS
};

}  // namespace notes::qml
