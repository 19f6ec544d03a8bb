/*
 * Feeds the categories screen from the category repository and writes the user's changes back. One
 * watch delivers the rows, which are split into a live and an archived list; the row actions and
 * the editor do not touch these lists themselves. Writes run as detached coroutines, so the calls
 * that start them return before anything is known to be stored. The editor's coroutine reports
 * back to its sheet only if that still exists.
 */
#include "budget/qml/categories_model.h"

#include <QtCore/QLoggingCategory>

#include "budget/app/scope.h"
#include "budget/features/categories/category_choices.h"
#include "platform/async/detach.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

Q_LOGGING_CATEGORY(lcCategories, "budget.categories")

using platform::qtext;

// Here and in softDelete the ulid is taken by value, so it lives in the coroutine's own frame: the
// task is detached and can outlast the caller's string.
QCoro::Task<> setArchived(Scope* scope, std::string ulid, bool archived) {
    co_await scope->categoryRepository().setArchived(std::move(ulid), archived);
}

QCoro::Task<> softDelete(Scope* scope, std::string ulid) { co_await scope->categoryRepository().softDelete(std::move(ulid)); }

}  // namespace

// ---- CategoryList ----

int CategoryList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant CategoryList::data(const QModelIndex& index, int role) const {
    // An index outside the current rows gives an empty value, which keeps the unchecked vector
    // access below within its bounds.
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const CategoryRow& row = _rows[static_cast<std::size_t>(index.row())];
    switch (role) {
        case UlidRole: return qtext(row.ulid);
        case NameRole: return qtext(row.name);
        case KindLabelRole: return qtext(categoryKindLabel(row.kind));
        case ColorRole: return qtext(row.color);
        case IconRole: return qtext(row.icon);
        case ArchivedRole: return row.archived;
        default: return {};
    }
}

QHash<int, QByteArray> CategoryList::roleNames() const {
    return {{UlidRole, "ulid"},   {NameRole, "name"}, {KindLabelRole, "kindLabel"},
            {ColorRole, "color"}, {IconRole, "icon"}, {ArchivedRole, "archived"}};
}

void CategoryList::reset(std::vector<CategoryRow> rows) {
    // Compared before the move replaces the old rows. The signal waits until after endResetModel,
    // so a listener that reads count gets the new number from a model that is consistent again.
    const bool counted = rows.size() != _rows.size();
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
    if (counted) emit countChanged();
}

// ---- CategoriesModel ----

CategoriesModel::CategoriesModel(QObject* parent) : QObject(parent) {}

// Looked up on each use and not kept, so every caller tests the result for null before using it.
Scope* CategoriesModel::_scope() const {
    return BudgetAppModel::liveScope(_app);
}

void CategoriesModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    if (_app) disconnect(_app, nullptr, this, nullptr);
    // _app must be replaced before _connect runs, since _connect finds its scope through it. With
    // a null app, _connect only stops the old watch.
    _app = app;
    if (_app) connect(_app, &BudgetAppModel::paneChanged, this, &CategoriesModel::_connect);
    _connect();
    emit appChanged();
}

void CategoriesModel::_connect() {
    // Stopped before the scope is looked up, so rows from the earlier scope cease to arrive even
    // when there is no new one. This also runs on each paneChanged.
    _watch.stop();
    Scope* scope = _scope();
    if (!scope) return;
    QPointer<CategoriesModel> self(this);
    // Archived ones included: this screen is where they come back from.
    _watch = scope->categoryRepository().watch(
        [self](const std::vector<CategoryRow>& rows) {
            // The callback holds a QPointer, so a delivery after the model's end is dropped.
            if (!self) return;
            std::vector<CategoryRow> live;
            std::vector<CategoryRow> archived;
            // Each list keeps the order of the delivery: A, archived B, C gives live A, C and
            // archived B.
            for (const CategoryRow& row : rows) (row.archived ? archived : live).push_back(row);
            self->_live.reset(std::move(live));
            self->_archived.reset(std::move(archived));
            // Set once both lists are filled, so a screen that sees loading turn false finds the
            // rows in place.
            self->_loaded = true;
            emit self->changed();
        },
        true,
        [](std::exception_ptr failure) {
            try {
                // Rethrowing is how the message is got out of an exception_ptr. A failed read is
                // only logged, and the lists keep what they had.
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                qCWarning(lcCategories) << "categories could not be read:" << e.what();
            }
        });
}

void CategoriesModel::act(const QString& action, const QString& ulid) {
    Scope* scope = _scope();
    if (!scope) return;
    if (action == QLatin1String("archive") || action == QLatin1String("unarchive")) {
        // The comparison supplies the new state: "archive" passes true, "unarchive" passes false.
        // An action that matches no branch does nothing.
        platform::async::detach(setArchived(scope, ulid.toStdString(), action == QLatin1String("archive")),
                                "category archive");
    } else if (action == QLatin1String("delete")) {
        platform::async::detach(softDelete(scope, ulid.toStdString()), "category delete");
    }
}

QString CategoriesModel::deleteTitle(const QString& name) const { return qtext(categoryDeleteTitle(name.toStdString())); }

// Searches the live rows first, then the archived ones, in what the watch last delivered. An
// unknown ulid gives an empty map, which the editor would take as a new category.
QVariantMap CategoriesModel::category(const QString& ulid) const {
    const std::string wanted = ulid.toStdString();
    for (const CategoryList* list : {&_live, &_archived}) {
        for (const CategoryRow& row : list->rows()) {
            if (row.ulid == wanted) {
                return {{"ulid", qtext(row.ulid)},
                        {"name", qtext(row.name)},
                        {"kind", qtext(row.kind)},
                        {"color", qtext(row.color)},
                        {"icon", qtext(row.icon)}};
            }
        }
    }
    return {};
}

// ---- CategoryEditorModel ----

struct CategoryEditorSave {
    // Everything the write needs is passed by value, because the sheet and its fields may be gone
    // while the coroutine waits. An empty ulid means create, any other means update.
    static QCoro::Task<> run(QPointer<CategoryEditorModel> self, Scope* scope, std::string ulid, std::string name,
                             std::string kind, std::string color, std::string icon) {
        // Stays empty when the write throws, which is how the code after the try tells failure
        // from success.
        std::optional<std::string> saved;
        try {
            if (ulid.empty()) {
                saved = co_await scope->categoryRepository().create(std::move(name), std::move(kind), std::move(color),
                                                                    std::move(icon));
            } else {
                // The ulid is copied here and not moved like the others, since it is still needed
                // as the result.
                co_await scope->categoryRepository().update(ulid, std::move(name), std::move(kind), std::move(color),
                                                            std::move(icon));
                saved = ulid;
            }
        } catch (const std::exception& e) {
            qCWarning(lcCategories) << "a category could not be saved:" << e.what();
        }
        // The sheet may have closed during the wait; the write stands, but there is nobody left to
        // tell.
        if (!self) co_return;
        // Cleared for both outcomes, so a failed save can be tried again.
        self->_saving = false;
        if (!saved) {
            self->_error = QStringLiteral("Could not save the category. Try again.");
            emit self->changed();
            co_return;
        }
        // Stored before done is emitted, so a handler of done can already read it.
        self->_savedUlid = qtext(*saved);
        emit self->changed();
        emit self->done();
    }
};

CategoryEditorModel::CategoryEditorModel(QObject* parent) : QObject(parent) {}

// Nothing is watched here, unlike in CategoriesModel: the editor needs the app only when save
// looks up the scope.
void CategoryEditorModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    _app = app;
    emit changed();
}

void CategoryEditorModel::setExisting(const QVariantMap& existing) {
    _existing = existing;
    // A map without a ulid leaves the fields alone, so a new category keeps its start values. The
    // fields are set directly and not through the setters, so one changed signal covers them all;
    // a key missing from the map empties its field.
    if (!isNew()) {
        _name = existing.value("name").toString();
        _kind = existing.value("kind").toString();
        _color = existing.value("color").toString();
        _icon = existing.value("icon").toString();
    }
    emit changed();
}

void CategoryEditorModel::setName(const QString& name) {
    if (_name == name) return;
    _name = name;
    emit changed();
}

void CategoryEditorModel::setKind(const QString& kind) {
    if (_kind == kind) return;
    _kind = kind;
    emit changed();
}

void CategoryEditorModel::setColor(const QString& color) {
    if (_color == color) return;
    _color = color;
    emit changed();
}

void CategoryEditorModel::setIcon(const QString& icon) {
    if (_icon == icon) return;
    _icon = icon;
    emit changed();
}

QStringList CategoryEditorModel::colors() const {
    QStringList out;
    for (const char* c : kCategoryColors) out << QString::fromUtf8(c);
    return out;
}

QStringList CategoryEditorModel::icons() const {
    QStringList out;
    for (const char* i : kCategoryIcons) out << QString::fromUtf8(i);
    return out;
}

void CategoryEditorModel::save() {
    // Ignores a second press while a write is under way, which for a new category would create it
    // twice.
    if (_saving) return;
    // The name is checked before the scope, so a bad name is reported even when there is nowhere
    // to save. What gets written is checked.name, not the text as typed.
    const CategoryName checked = checkCategoryName(_name.toStdString());
    if (checked.error) {
        _error = qtext(*checked.error);
        emit changed();
        return;
    }
    Scope* scope = _app ? _app->scope() : nullptr;
    // Tested before _saving is set, because only the coroutine clears that flag again.
    if (!scope || scope->disposed()) return;
    _error.clear();
    _saving = true;
    emit changed();
    // For a new category the map has no ulid, so the lookup gives an empty string and the
    // coroutine takes its create branch.
    platform::async::detach(CategoryEditorSave::run(QPointer<CategoryEditorModel>(this), scope,
                                                    _existing.value("ulid").toString().toStdString(), checked.name,
                                                    _kind.toStdString(), _color.toStdString(), _icon.toStdString()),
                            "category save");
}

}  // namespace budget
