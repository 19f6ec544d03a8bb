/*
 * Composes the texts shown when stored data cannot be opened, without touching the disk itself.
 * One function explains a failure of the whole data folder from the exception it raised; the other
 * explains a single file, with different advice for a newer format than for damage.
 */
#include "hub/src/ui/data_folder_problem.h"

#include <system_error>

namespace hub {

// The keys are looked up by string, so a renamed key still compiles but leaves its reader without
// the text.
QVariantMap DataFolderProblem::properties() const {
    return {{QStringLiteral("heading"), heading},
            {QStringLiteral("reason"), reason},
            {QStringLiteral("folder"), folder},
            {QStringLiteral("closeLabel"), closeLabel}};
}

DataFolderProblem describeDataFolderProblem(const std::exception& error, const std::filesystem::path& folder) {
    DataFolderProblem problem;
    problem.heading = QStringLiteral("Zavrik Workspace can't open its data folder.");
    // The system's own words for a file-system failure; the message of anything else.
    QString why;
    // The what() of a file-system error usually adds the operation and paths; the code's message
    // is the bare reason, and the folder has its own field.
    if (const auto* fsError = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        why = QString::fromStdString(fsError->code().message());
    } else {
        why = QString::fromUtf8(error.what());
    }
    problem.reason = QStringLiteral("Reason: ") + why + QStringLiteral(". Check that the folder exists, is a folder and "
                                                                       "can be written to, then start again.");
    // QString holds UTF-16, so going through u16string does not depend on the narrow encoding of
    // the locale.
    problem.folder = QString::fromStdU16String(folder.u16string());
    problem.closeLabel = QStringLiteral("Close");
    return problem;
}

UnreadableData describeUnreadableData(const QString& label, const std::filesystem::path& file, bool newerVersion) {
    const QString path = QString::fromStdU16String(file.u16string());
    const QString name = QString::fromStdU16String(file.filename().u16string());
    UnreadableData texts;
    texts.title = label + QStringLiteral(" can't open its data");
    // Returns before the advice to move the file away, which is meant for damage and not for a
    // file that a newer version can still use.
    if (newerVersion) {
        texts.message = QStringLiteral("The file ") + path +
                        QStringLiteral(" was made by a newer version of Zavrik Workspace, so this version can't use "
                                       "it. It is kept as it is. Install the newer version to use it again.");
        return texts;
    }
    // The full path shows where the file is; the move instruction needs only its name.
    texts.message = QStringLiteral("The file ") + path + QStringLiteral(" is damaged, so ") + label +
                    QStringLiteral(" can't show or sync anything. It is kept as it is. To start again from your "
                                   "account, close Zavrik Workspace, move ") +
                    name +
                    QStringLiteral(" out of that folder and start it again: what you synced comes back. Changes "
                                   "that had not synced are only in the moved file.");
    return texts;
}

}  // namespace hub
