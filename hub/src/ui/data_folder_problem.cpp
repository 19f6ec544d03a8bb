#include "hub/src/ui/data_folder_problem.h"

#include <system_error>

namespace hub {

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
    if (const auto* fsError = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        why = QString::fromStdString(fsError->code().message());
    } else {
        why = QString::fromUtf8(error.what());
    }
    problem.reason = QStringLiteral("Reason: ") + why + QStringLiteral(". Check that the folder exists, is a folder and "
                                                                       "can be written to, then start again.");
    problem.folder = QString::fromStdU16String(folder.u16string());
    problem.closeLabel = QStringLiteral("Close");
    return problem;
}

}  // namespace hub
