#pragma once
// What the small window says when the workspace cannot use its data folder: what
// happened, why, and which folder, so a person who started it from a menu sees it.

#include <exception>
#include <filesystem>

#include <QtCore/QString>
#include <QtCore/QVariantMap>

namespace hub {

struct DataFolderProblem {
    QString heading;
    QString reason;
    QString folder;
    QString closeLabel;

    // The properties of the DataFolderError window.
    QVariantMap properties() const;
};

DataFolderProblem describeDataFolderProblem(const std::exception& error, const std::filesystem::path& folder);

// An app whose database file cannot be read: its section says what happened to which
// file, that the file is kept, and what the user can do.
struct UnreadableData {
    QString title;
    QString message;
};
UnreadableData describeUnreadableData(const QString& label, const std::filesystem::path& file, bool newerVersion);

}  // namespace hub
